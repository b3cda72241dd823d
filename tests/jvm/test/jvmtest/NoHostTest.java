package jvmtest;

import static jvmtest.support.Checks.check;
import static jvmtest.support.Checks.checkEqual;
import static jvmtest.support.Checks.expectLog;

import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import java.util.Map;
import jvmtest.support.Checks;
import jvmtest.support.Game;
import org.lumen.lib.LumenNative;

/**
 * No host classes at all on the class path, and the engine entry points given bad input before
 * and after launch: every case is a log line, the game launches in the device language and plays.
 *
 * Arguments: content folder, work folder.
 */
public final class NoHostTest {
  public static void main(String[] args) throws Exception {
    if (!Checks.isChild(args)) {
      Checks.runChild(NoHostTest.class, args);
      return;
    }
    args = Checks.childArgs(args);
    Path writable = Files.createDirectories(Checks.scratchFolder(Path.of(args[1]), "nohost").resolve("jni"));
    Game game = new Game(Path.of(args[0]), writable, "f\uD800");
    expectLog("the host has no class com/morvane/Brackenfold/Brackenfold");
    expectLog("the host has no class org/lumen/lib/LumenActivity");

    // Before launch: nothing to run, nothing to touch, no usable size, no text.
    game.frame();
    expectLog("frame before the surface was created");
    LumenNative.nativeTouchesBegin(0, 10, 10);
    expectLog("touch before the game was launched ignored");
    LumenNative.nativeBackKey();
    expectLog("Back key before the game was launched ignored");
    LumenNative.nativeSurfaceCreated(0, 0);
    expectLog("surface of 0x0 pixels ignored");
    LumenNative.nativeSetWritablePath(null);
    expectLog("writable folder: the host passed no text");
    LumenNative.nativeOnPause();
    LumenNative.nativeOnResume();
    LumenNative.nativeSetDeviceLanguage("fr");

    game.launch();
    game.frames(2);
    LumenNative.nativeTouchesMove(null, null, null);
    expectLog("touches without ids or positions ignored");
    LumenNative.nativeTouchesCancel(new int[] {0, 1}, new float[] {5}, new float[] {5});
    expectLog("touches with 2 ids but 1 and 1 positions ignored");
    LumenNative.nativeTouchesBegin(0, Float.NaN, 5);
    expectLog("touch 0 at a position that is not a number ignored");
    LumenNative.nativeSurfaceChanged(-1, 5);
    expectLog("surface size -1x5 pixels ignored");
    LumenNative.nativeSetWritablePath(writable.resolve("elsewhere").toString());
    expectLog("the writable folder can only be set before the game is launched");

    game.play(List.of("wait 2.5"));
    Map<String, Object> main = game.find("Main_screen");
    check(main != null, "the main screen runs without a host");
    checkEqual("French.png", titleOf(main), "the main screen's title in the device language");
    game.play(List.of("tap 737 231", "wait 2.5"));
    check(game.find("LevelScreen") != null, "play goes on to the case screen without a host");
    expectLog("host call showMore skipped: no class com/morvane/Brackenfold/Brackenfold");
    expectLog("host call showInterstitialAd skipped: no class org/lumen/lib/LumenActivity");
    check(Game.awaitStore(writable, s -> s.contains("<key>CoinValue</key>")).contains("<key>CoinValue</key>"), "the store is kept in the writable folder");
    Checks.finish();
  }

  private static Object titleOf(Map<String, Object> main) {
    if (main == null) return null;
    for (Object c : jvmtest.support.Json.array(main.get("children"))) {
      Object texture = jvmtest.support.Json.object(c).get("texture");
      if (texture != null && texture.toString().matches("(English|French)\\.png")) return texture;
    }
    return null;
  }
}
