package jvmtest.support;

import java.io.IOException;
import java.io.OutputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.concurrent.TimeUnit;
import org.lumen.lib.LumenNative;

/**
 * The game as the test host runs it: libquillbrook loaded with System.loadLibrary, a surface of
 * WIDTH x HEIGHT pixels, frames at exactly 60 per second of frame time, and the headless driver's
 * script commands played through the library's touch and Back entry points.
 */
public final class Game {
  public static final int WIDTH = 1280;
  public static final int HEIGHT = 800;
  private static final double kDesignWidth = 1024;
  private static final double kDesignHeight = 768;

  private final long startNanos = System.nanoTime();
  private long frame;
  private Thread engineThread;

  public Game(Path content, Path writable, String language) {
    System.loadLibrary("quillbrook");
    LumenNative.nativeSetContentPath(content.toString());
    LumenNative.nativeSetWritablePath(writable.toString());
    LumenNative.nativeSetDeviceLanguage(language);
  }

  /** The first surface: launches the game; this thread is the engine thread from now on. */
  public void launch() {
    engineThread = Thread.currentThread();
    LumenNative.nativeSurfaceCreated(WIDTH, HEIGHT);
  }

  public Thread engineThread() {
    return engineThread;
  }

  public void frame() {
    frame++;
    LumenNative.nativeRender(startNanos + Math.round(frame * 1e9 / 60));
  }

  public void frames(int n) {
    for (int i = 0; i < n; i++) frame();
  }

  public void waitSeconds(double s) {
    frames((int) Math.round(s * 60));
  }

  private static float px(double x) {
    return (float) (x * WIDTH / kDesignWidth);
  }

  private static float py(double y) {
    return (float) ((kDesignHeight - y) * HEIGHT / kDesignHeight);
  }

  public void down(double x, double y) {
    LumenNative.nativeTouchesBegin(0, px(x), py(y));
    frame();
  }

  public void move(double x, double y) {
    LumenNative.nativeTouchesMove(new int[] {0}, new float[] {px(x)}, new float[] {py(y)});
    frame();
  }

  public void up(double x, double y) {
    LumenNative.nativeTouchesEnd(0, px(x), py(y));
    frame();
  }

  /** Plays driver script lines (wait, frames, tap, down, move, up, drag, back). */
  public void play(List<String> lines) {
    for (String raw : lines) {
      String line = raw.replaceAll("#.*", "").trim();
      if (line.isEmpty()) continue;
      String[] w = line.split("\\s+");
      double[] n = new double[w.length];
      for (int i = 1; i < w.length; i++) n[i] = Double.parseDouble(w[i]);
      switch (w[0]) {
        case "wait": waitSeconds(n[1]); break;
        case "frames": frames((int) n[1]); break;
        case "down": down(n[1], n[2]); break;
        case "move": move(n[1], n[2]); break;
        case "up": up(n[1], n[2]); break;
        case "tap":
          down(n[1], n[2]);
          up(n[1], n[2]);
          break;
        case "drag": {
          down(n[1], n[2]);
          int steps = Math.max(1, (int) Math.round(n[5] * 60));
          for (int i = 1; i <= steps; i++) {
            double f = (double) i / steps;
            move(n[1] + (n[3] - n[1]) * f, n[2] + (n[4] - n[2]) * f);
          }
          up(n[3], n[4]);
          break;
        }
        case "back":
          LumenNative.nativeBackKey();
          frame();
          break;
        default: throw new IllegalArgumentException("the test host cannot play: " + raw);
      }
    }
  }

  /** The running scene. */
  public Map<String, Object> dump() {
    return Json.object(Json.parse(LumenNative.nativeDumpScene()));
  }

  /** The first node of class `cls` in the running scene, or null. */
  public Map<String, Object> find(String cls) {
    return find(dump(), cls);
  }

  private static Map<String, Object> find(Map<String, Object> node, String cls) {
    if (cls.equals(node.get("class"))) return node;
    Object children = node.get("children");
    if (children == null) return null;
    for (Object c : Json.array(children)) {
      Map<String, Object> hit = find(Json.object(c), cls);
      if (hit != null) return hit;
    }
    return null;
  }

  public static double number(Map<String, Object> node, String member, int index) {
    return (Double) Json.array(node.get(member)).get(index);
  }

  /**
   * The same script run by the headless driver (logic-only, fresh store): the "host" events it
   * records, each described like HostCalls.Call.describe().
   */
  public static List<String> driverHostEvents(Path driver, List<String> script, Path store, String language)
      throws IOException, InterruptedException {
    Process p = new ProcessBuilder(driver.toString(), "--headless", "--logic-only", "--store", store.toString(),
        "--seed", "1", "--lang", language, "--script", "-")
        .redirectError(ProcessBuilder.Redirect.DISCARD)
        .start();
    try (OutputStream in = p.getOutputStream()) {
      for (String line : script) in.write((line + "\n").getBytes(StandardCharsets.UTF_8));
      in.write("events\n".getBytes(StandardCharsets.UTF_8));
    }
    String out = new String(p.getInputStream().readAllBytes(), StandardCharsets.UTF_8).trim();
    if (!p.waitFor(120, TimeUnit.SECONDS) || p.exitValue() != 0)
      throw new IOException("the driver failed on the play script");
    List<String> host = new ArrayList<>();
    for (Object e : Json.array(Json.parse(out))) {
      Map<String, Object> event = Json.object(e);
      if (!"host".equals(event.get("kind"))) continue;
      host.add(event.get("class") + " " + event.get("method") + " " + event.get("signature")
          + (event.containsKey("arg") ? " arg=" + event.get("arg") : "")
          + (event.containsKey("on") ? " on=" + event.get("on") : ""));
    }
    return host;
  }

  public static List<String> describe(List<HostCalls.Call> calls) {
    List<String> out = new ArrayList<>();
    for (HostCalls.Call c : calls) out.add(c.describe());
    return out;
  }

  public static List<String> readLines(Path file) throws IOException {
    return Files.readAllLines(file, StandardCharsets.UTF_8);
  }

  public static String readStore(Path writable) throws IOException {
    Path file = writable.resolve("UserDefault.plist");
    return Files.exists(file) ? Files.readString(file, StandardCharsets.UTF_8) : "";
  }

  /**
   * The store once it satisfies `ok`, or as it is after five seconds: the game writes its store on a
   * thread of its own, so a value set in a frame reaches the file a moment later.
   */
  public static String awaitStore(Path writable, java.util.function.Predicate<String> ok)
      throws IOException, InterruptedException {
    long deadline = System.nanoTime() + 5_000_000_000L;
    String plist = readStore(writable);
    while (!ok.test(plist) && System.nanoTime() < deadline) {
      Thread.sleep(5);
      plist = readStore(writable);
    }
    return plist;
  }

  /** The store once no write has changed it for a tenth of a second. */
  public static String settledStore(Path writable) throws IOException, InterruptedException {
    String plist = readStore(writable);
    for (int i = 0; i < 50; i++) {
      Thread.sleep(100);
      String again = readStore(writable);
      if (again.equals(plist)) break;
      plist = again;
    }
    return plist;
  }

  public static boolean storedBoolSoon(Path writable, String key, boolean value)
      throws IOException, InterruptedException {
    return storedBool(awaitStore(writable, s -> storedBool(s, key, value)), key, value);
  }

  public static boolean storedIntegerSoon(Path writable, String key, int value)
      throws IOException, InterruptedException {
    return storedInteger(awaitStore(writable, s -> storedInteger(s, key, value)), key, value);
  }

  /** Whether the stored plist holds `key` as the boolean `value`. */
  public static boolean storedBool(String plist, String key, boolean value) {
    return plist.matches("(?s).*<key>" + key + "</key>\\s*<" + value + "/>.*");
  }

  public static boolean storedInteger(String plist, String key, int value) {
    return plist.matches("(?s).*<key>" + key + "</key>\\s*<integer>" + value + "</integer>.*");
  }
}
