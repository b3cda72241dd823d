package com.morvane.Brackenfold;

import jvmtest.support.HostCalls;

/** The test host's activity: records every call the game makes on it. */
public class Brackenfold {
  private static final Brackenfold instance = new Brackenfold();

  public static Brackenfold showMore() {
    HostCalls.recordHandingOut();
    return instance;
  }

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

  public static Brackenfold getInstance() {
    HostCalls.recordHandingOut();
    return instance;
  }

  public static Brackenfold getAd() {
    HostCalls.recordHandingOut();
    return instance;
  }

  public static void call_multilang(String id) {
    HostCalls.record(id);
  }

  public void adshow() {
    HostCalls.recordOnObject();
  }

  public void adhide() {
    HostCalls.recordOnObject();
  }
}
