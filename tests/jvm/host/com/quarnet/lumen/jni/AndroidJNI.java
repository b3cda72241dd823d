package com.quarnet.lumen.jni;

import jvmtest.support.HostCalls;

/** The test host's bridge class: the game's native callbacks, and the share sheet it may open. */
public class AndroidJNI {
  public static native void ScaleMyView(String percentMinusOne);

  public static native void isAdColonyAdAvailable();

  public static native void AdColonyVideoShown();

  public static native void saveShareCallback();

  public static void SaveImageAndroidJNI(String file) {
    HostCalls.record(file);
  }
}
