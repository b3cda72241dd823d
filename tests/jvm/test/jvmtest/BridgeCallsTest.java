package jvmtest;

import static jvmtest.support.Checks.check;
import static jvmtest.support.Checks.checkEqual;

import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import jvmtest.support.Checks;
import jvmtest.support.Game;
import jvmtest.support.HostCalls;
import jvmtest.support.Json;

/**
 * Every outgoing call of the bridge, also those the game's screens never make (banner, multitouch,
 * share sheet, video ad), reaches the test host with the class, method, signature and argument
 * the recording bridge records; from a Java thread and from a native thread the bridge attaches.
 */
public final class BridgeCallsTest {
  static native String recordEveryOutgoing();

  static native void callEveryOutgoing();

  static native void callEveryOutgoingFromNativeThread(int rounds);

  public static void main(String[] args) throws Exception {
    if (!Checks.isChild(args)) {
      Checks.runChild(BridgeCallsTest.class, args);
      return;
    }
    System.loadLibrary("quillbrook_bridgetest");
    List<String> expected = new ArrayList<>();
    for (Object e : Json.array(Json.parse(recordEveryOutgoing()))) {
      Map<String, Object> event = Json.object(e);
      expected.add(event.get("class") + " " + event.get("method") + " " + event.get("signature")
          + (event.containsKey("arg") ? " arg=" + event.get("arg") : "")
          + (event.containsKey("on") ? " on=" + event.get("on") : ""));
    }
    checkEqual(15, expected.size(), "calls recorded by the recording bridge");
    check(HostCalls.take().isEmpty(), "the recording bridge calls no Java");

    callEveryOutgoing();
    List<HostCalls.Call> calls = HostCalls.take();
    checkEqual(expected, Game.describe(calls), "calls from a Java thread");
    for (HostCalls.Call c : calls) check(c.thread == Thread.currentThread(), c.method + " on the calling thread");

    final int rounds = 40;
    callEveryOutgoingFromNativeThread(rounds);
    calls = HostCalls.take();
    List<String> repeated = new ArrayList<>();
    for (int i = 0; i < rounds; i++) repeated.addAll(expected);
    checkEqual(repeated, Game.describe(calls), "calls from a native thread");
    for (HostCalls.Call c : calls)
      checkEqual("quillbrook-engine", c.thread.getName(), c.method + " on the attached native thread");
    Checks.finish();
  }
}
