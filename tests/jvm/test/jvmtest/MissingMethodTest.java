package jvmtest;

import static jvmtest.support.Checks.check;
import static jvmtest.support.Checks.checkEqual;
import static jvmtest.support.Checks.expectLog;

import com.quarnet.lumen.jni.AndroidJNI;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import jvmtest.support.Checks;
import jvmtest.support.Game;
import jvmtest.support.HostCalls;

/**
 * A host activity without "showMore", whose "hideMore" throws once, and a callback that arrives
 * before the game is launched: the calls of the missing method do nothing, the exception is
 * cleared and logged, the early callback runs with the first frame, and play goes on.
 *
 * Arguments: content folder, driver binary, work folder.
 */
public final class MissingMethodTest {
  public static void main(String[] args) throws Exception {
    if (!Checks.isChild(args)) {
      Checks.runChild(MissingMethodTest.class, args);
      return;
    }
    args = Checks.childArgs(args);
    Path work = Checks.scratchFolder(Path.of(args[2]), "nomore");
    Path writable = Files.createDirectories(work.resolve("jni"));
    List<String> script = List.of("wait 2.5", "tap 737 231", "wait 2.5");
    List<String> expected = new ArrayList<>();
    for (String e : Game.driverHostEvents(Path.of(args[1]), script, work.resolve("driver.plist"), "en"))
      if (!e.contains(" showMore ")) expected.add(e);

    Game game = new Game(Path.of(args[0]), writable, "en");
    AndroidJNI.isAdColonyAdAvailable();
    expectLog("host callback isAdColonyAdAvailable arrived before the game was launched");
    HostCalls.throwOnNextCallOf("hideMore");
    game.launch();
    game.play(script);

    List<String> received = new ArrayList<>();
    List<String> boxes = new ArrayList<>();
    for (String c : Game.describe(HostCalls.take())) (c.contains(" showMessageBox ") ? boxes : received).add(c);
    checkEqual(expected, received, "the host calls without showMore");
    checkEqual(List.of("org/lumen/lib/LumenActivity showMessageBox (Ljava/lang/String;Ljava/lang/String;)V"
                   + " arg=AdColony ad Available|AdColony ad Available"),
        boxes, "the early callback's message box");
    check(Game.storedBoolSoon(writable, "isAdColonyAdAvailable", true), "the early callback's key stored");
    check(game.find("LevelScreen") != null, "play went on to the case screen");
    expectLog("has no static showMore ()Lcom/morvane/Brackenfold/Brackenfold;");
    expectLog("Java threw while calling com/morvane/Brackenfold/Brackenfold.hideMore: "
        + "java.lang.IllegalStateException: the test host fails in hideMore");
    Checks.finish();
  }
}
