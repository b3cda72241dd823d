package org.lumen.lib;

/**
 * The engine entry points of libquillbrook.so. The host's renderer calls them on its GL thread,
 * which becomes the engine thread; see docs/android.md for when each is called.
 */
public final class LumenNative {
  private LumenNative() {}

  /** Where the content files are (a folder); before the first surface. */
  public static native void nativeSetContentPath(String dir);
  /** A writable folder for the player's progress; before the first surface. */
  public static native void nativeSetWritablePath(String dir);
  /** The device's two-letter language code ("fr"); before the first surface. */
  public static native void nativeSetDeviceLanguage(String code);

  /** The drawing surface was created (pixels): the first call launches the game. */
  public static native void nativeSurfaceCreated(int width, int height);
  public static native void nativeSurfaceChanged(int width, int height);
  /** One frame at the frame time (nanoseconds, monotonic clock such as System.nanoTime()). */
  public static native void nativeRender(long frameTimeNanos);

  /** Touches in window pixels, origin top-left. */
  public static native void nativeTouchesBegin(int id, float x, float y);
  public static native void nativeTouchesMove(int[] ids, float[] xs, float[] ys);
  public static native void nativeTouchesEnd(int id, float x, float y);
  public static native void nativeTouchesCancel(int[] ids, float[] xs, float[] ys);
  public static native void nativeBackKey();

  /** The activity paused (the game goes to the background) and resumed. */
  public static native void nativeOnPause();
  public static native void nativeOnResume();

  /** The running scene as JSON (the headless driver's dump format), for diagnostics. */
  public static native String nativeDumpScene();
}
