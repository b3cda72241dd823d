package org.lumen.lib;

import jvmtest.support.HostCalls;

/** The test host's video-advertising activity. */
public class TovrelActivityWithoutMoreRate {
  public static void showAdColonyVideoAd() {
    HostCalls.record(null);
  }
}
