package org.lumen.lib;

import jvmtest.support.HostCalls;

/** The test host's drawing view. */
public class LumenGLSurfaceView {
  public static void multitouchon() {
    HostCalls.record(null);
  }

  public static void multitouchoff() {
    HostCalls.record(null);
  }
}
