package org.lumen.lib;

import jvmtest.support.HostCalls;

/** The test host's engine activity: full-screen advertising and the engine's message box. */
public class LumenActivity {
  public static void showInterstitialAd() {
    HostCalls.record(null);
  }

  public static void showMessageBox(String title, String text) {
    HostCalls.record(title + "|" + text);
  }
}
