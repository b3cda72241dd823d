package jvmtest.support;

import java.lang.invoke.MethodType;
import java.util.ArrayList;
import java.util.List;

/**
 * What the test host's Java classes received from the native side, in order: the class, method,
 * JNI signature (taken from the method that was really invoked), argument, and thread of each call.
 */
public final class HostCalls {
  private HostCalls() {}

  public static final class Call {
    public final String classPath;
    public final String method;
    public final String signature;
    public final String arg; // null: the method takes none
    public final String on; // instance calls: the static method that handed out the object
    public final Thread thread;

    Call(String classPath, String method, String signature, String arg, String on, Thread thread) {
      this.classPath = classPath;
      this.method = method;
      this.signature = signature;
      this.arg = arg;
      this.on = on;
      this.thread = thread;
    }

    /** The fields the driver's "host" events carry, as one comparable line. */
    public String describe() {
      return classPath + " " + method + " " + signature + (arg != null ? " arg=" + arg : "")
          + (on != null ? " on=" + on : "");
    }
  }

  private static final List<Call> calls = new ArrayList<>();
  private static String handedOutBy;
  /** A method name whose next call throws (the host failing inside a call). */
  private static volatile String throwFrom;

  private static final StackWalker walker =
      StackWalker.getInstance(StackWalker.Option.RETAIN_CLASS_REFERENCE);

  /** Records the calling host method; called first thing by every host method. */
  public static synchronized void record(String arg) {
    add(arg, null);
  }

  /** Records a static method that returns the activity object (the object's later calls name it). */
  public static synchronized void recordHandingOut() {
    Call c = add(null, null);
    handedOutBy = c.method;
  }

  /** Records an instance method of an object a static method handed out. */
  public static synchronized void recordOnObject() {
    add(null, handedOutBy);
  }

  private static Call add(String arg, String on) {
    StackWalker.StackFrame caller =
        walker.walk(frames -> frames.skip(2).findFirst()).orElseThrow();
    MethodType type = caller.getMethodType();
    Call c = new Call(caller.getDeclaringClass().getName().replace('.', '/'), caller.getMethodName(),
        type.toMethodDescriptorString(), arg, on, Thread.currentThread());
    calls.add(c);
    if (c.method.equals(throwFrom)) {
      throwFrom = null;
      throw new IllegalStateException("the test host fails in " + c.method);
    }
    return c;
  }

  public static synchronized List<Call> take() {
    List<Call> out = new ArrayList<>(calls);
    calls.clear();
    return out;
  }

  public static void throwOnNextCallOf(String method) {
    throwFrom = method;
  }
}
