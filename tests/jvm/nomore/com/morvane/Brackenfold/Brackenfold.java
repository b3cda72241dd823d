package com.morvane.Brackenfold;

import jvmtest.support.HostCalls;

/** An older host activity that has no "showMore": the game's calls of it must do nothing. */
public class Brackenfold {
  private static final Brackenfold instance = new Brackenfold();

  public static Brackenfold hideMore() {
    HostCalls.recordHandingOut();
    return instance;
  }

  public static Brackenfold mainScreenTrue() {
    HostCalls.recordHandingOut();
    return instance;
  }

  public static Brackenfold mainScreenFalse() {
    HostCalls.recordHandingOut();
    return instance;
  }

  public static void call_multilang(String id) {
    HostCalls.record(id);
  }
}
