package jvmtest;

import static jvmtest.support.Checks.check;
import static jvmtest.support.Checks.checkEqual;
import static jvmtest.support.Checks.checkNear;
import static jvmtest.support.Checks.expectLog;

import com.quarnet.lumen.jni.AndroidJNI;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import java.util.Map;
import java.util.concurrent.atomic.AtomicBoolean;
import jvmtest.support.Checks;
import jvmtest.support.Game;
import jvmtest.support.HostCalls;
import org.lumen.lib.LumenNative;

/**
 * Plays the navigation screens through libquillbrook in this JVM, with the test host's Java
 * classes receiving the game's calls, and compares them with what the headless driver records
 * for the same play. Then the host's callbacks arrive from a second thread while frames run.
 *
 * Arguments: content folder, driver binary, play script (with the store fixture beside it),
 * work folder.
 */
public final class HostPlayTest {
  private static Game game;
  private static Path writable;

  public static void main(String[] args) throws Exception {
    if (!Checks.isChild(args)) {
      Checks.runChild(HostPlayTest.class, args);
      return;
    }
    args = Checks.childArgs(args);
    Path content = Path.of(args[0]);
    Path driver = Path.of(args[1]);
    List<String> script = Game.readLines(Path.of(args[2]));
    Path work = Checks.scratchFolder(Path.of(args[3]), "play");
    writable = Files.createDirectories(work.resolve("jni"));

    // A player who has seen the first level's guided tour, so that level 1 runs (and squeezes) at once.
    Path tourSeen = Path.of(args[2]).resolveSibling("tour-seen.plist");
    Files.copy(tourSeen, work.resolve("driver.plist"));
    Files.copy(tourSeen, writable.resolve("UserDefault.plist"));
    List<String> expected = Game.driverHostEvents(driver, script, work.resolve("driver.plist"), "en");
    check(expected.size() > 10, "the driver recorded the play's host calls (" + expected.size() + ")");

    game = new Game(content, writable, "en");
    game.launch();
    game.play(script);
    List<HostCalls.Call> calls = HostCalls.take();
    List<String> received = Game.describe(calls);
    checkEqual(expected.size(), received.size(), "number of host calls");
    for (int i = 0; i < Math.max(expected.size(), received.size()); i++) {
      String want = i < expected.size() ? expected.get(i) : "(none)";
      String got = i < received.size() ? received.get(i) : "(none)";
      checkEqual(want, got, "host call " + i);
    }
    for (HostCalls.Call c : calls) check(c.thread == game.engineThread(), c.method + " arrives on the engine thread");
    check(game.find("MainPlayarea") != null, "the play reached level 1");
    check(Game.storedIntegerSoon(writable, "MyMultiLanguageID", 19), "French is stored");

    squeezeFromAnotherThread();
    videoAdAndShareCallbacks();
    callbacksWhileInTheBackground();
    surfaceCreatedAgain();
    Checks.finish();
  }

  /** Runs `callback` on a second thread while this (the engine) thread keeps rendering frames. */
  private static void fromHostThread(Runnable callback) throws InterruptedException {
    AtomicBoolean done = new AtomicBoolean();
    Thread host = new Thread(() -> {
      callback.run();
      done.set(true);
    }, "host-ui");
    host.start();
    // Frames run while the callback arrives, but at most half a second of game time: on a loaded
    // machine an unbounded loop would run the level's clock out before the host thread is scheduled.
    for (int i = 0; i < 30 && !done.get(); i++) {
      game.frame();
      Thread.sleep(1);
    }
    host.join();
  }

  private static void checkSqueeze(String text, double scaleY, boolean top) {
    Map<String, Object> area = game.find("MainPlayarea");
    check(area != null, "the play area still runs after ScaleMyView " + text);
    if (area == null) return;
    checkNear(scaleY, Game.number(area, "scale", 1), 1e-4, "vertical scale after ScaleMyView " + text);
    checkNear(top ? 1 : 0, Game.number(area, "anchor", 1), 1e-6, "anchor after ScaleMyView " + text);
    double y = Game.number(area, "box", 1), h = Game.number(area, "box", 3);
    if (top)
      checkNear(768, y + h, 0.5, "the squeezed view keeps its top edge (" + text + ")");
    else
      checkNear(0, y, 0.5, "the squeezed view keeps its bottom edge (" + text + ")");
  }

  private static void squeezeFromAnotherThread() throws InterruptedException {
    String[][] cases = {
        // text, expected vertical scale, anchored at the top
        {"89", "0.9", "top"}, {"-91", "0.9", "bottom"}, {"abc", "0.01", "top"},
        {"49\uD800", "0.5", "top"}, // a lone surrogate is no digit: the number ends there
        {"99", "1", "top"},
    };
    for (String[] c : cases) {
      fromHostThread(() -> AndroidJNI.ScaleMyView(c[0]));
      game.waitSeconds(0.6); // the 0.5 s scale animation
      checkSqueeze(c[0], Double.parseDouble(c[1]), c[2].equals("top"));
    }
    expectLog("89 View Scale");
    expectLog("-91 View Scale");

    // No text, and a number far past the int range: logged, nothing breaks, frames go on.
    fromHostThread(() -> AndroidJNI.ScaleMyView(null));
    game.waitSeconds(0.6);
    checkSqueeze("null", 1, true);
    expectLog("ScaleMyView without text ignored");
    fromHostThread(() -> AndroidJNI.ScaleMyView("99999999999999999999999"));
    game.waitSeconds(0.6);
    expectLog("2147483647 View Scale");
    fromHostThread(() -> AndroidJNI.ScaleMyView("99"));
    game.waitSeconds(0.6);
    checkSqueeze("99 after a huge number", 1, true);
  }

  private static void videoAdAndShareCallbacks() throws Exception {
    fromHostThread(AndroidJNI::isAdColonyAdAvailable);
    game.frames(2);
    List<HostCalls.Call> calls = HostCalls.take();
    checkEqual(List.of("org/lumen/lib/LumenActivity showMessageBox (Ljava/lang/String;Ljava/lang/String;)V"
                   + " arg=AdColony ad Available|AdColony ad Available"),
        Game.describe(calls), "the engine's message box for an available video ad");
    for (HostCalls.Call c : calls) check(c.thread == game.engineThread(), "the message box comes from the engine thread");
    check(Game.storedBoolSoon(writable, "isAdColonyAdAvailable", true), "video ad availability stored");

    fromHostThread(AndroidJNI::AdColonyVideoShown);
    game.frames(2);
    checkEqual(List.of("org/lumen/lib/LumenActivity showMessageBox (Ljava/lang/String;Ljava/lang/String;)V"
                   + " arg=AdColony Video Compelte|AdColony Video Compelte"),
        Game.describe(HostCalls.take()), "the engine's message box for a video shown");
    check(Game.storedBoolSoon(writable, "isAdColonyAdAvailable", false), "video ad used up, stored");

    fromHostThread(AndroidJNI::saveShareCallback);
    game.frames(2);
    expectLog("Sharing Done");
    check(HostCalls.take().isEmpty(), "the share callback calls nothing back");
  }

  private static void callbacksWhileInTheBackground() throws Exception {
    LumenNative.nativeOnPause();
    fromHostThread(() -> {
      AndroidJNI.ScaleMyView("69");
      AndroidJNI.isAdColonyAdAvailable();
    });
    game.waitSeconds(1);
    checkSqueeze("69 in the background", 1, true);
    expectLog("arrived in the background; it runs when the game comes back");
    LumenNative.nativeOnResume();
    game.waitSeconds(0.6);
    checkSqueeze("69 after coming back", 0.7, true);
    check(Game.storedBoolSoon(writable, "isAdColonyAdAvailable", true),
        "a video ad reported in the background is stored after coming back");
    HostCalls.take();
    fromHostThread(() -> AndroidJNI.ScaleMyView("99"));
    game.waitSeconds(0.6);
  }

  private static void surfaceCreatedAgain() throws Exception {
    String before = Game.settledStore(writable);
    LumenNative.nativeSurfaceCreated(Game.WIDTH, Game.HEIGHT);
    game.frames(5);
    check(game.find("MainPlayarea") != null, "a new surface leaves the running level");
    checkEqual(before, Game.settledStore(writable), "a new surface leaves the store");
    check(HostCalls.take().isEmpty(), "a new surface calls nothing on the host");
    expectLog("surface created again");
  }
}
