package jvmtest.support;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Comparator;
import java.util.List;
import java.util.stream.Stream;
import java.util.concurrent.TimeUnit;

/**
 * Test outcome for the JVM host tests. A test main runs itself again in a child JVM with the
 * Java native interface checks on (-Xcheck:jni) and its output captured, so that the parent can
 * also fail on the VM's JNI warnings and check the library's log lines (native standard error).
 */
public final class Checks {
  private Checks() {}

  private static int passed;
  private static int failed;
  private static final String kExpectLog = "EXPECT-LOG: ";

  public static void check(boolean ok, String what) {
    if (ok) {
      passed++;
    } else {
      failed++;
      System.out.println("FAILED: " + what);
    }
  }

  public static void checkEqual(Object expected, Object actual, String what) {
    boolean ok = expected == null ? actual == null : expected.equals(actual);
    check(ok, what + ": expected <" + expected + "> but was <" + actual + ">");
  }

  public static void checkNear(double expected, double actual, double tolerance, String what) {
    check(Math.abs(expected - actual) <= tolerance, what + ": expected " + expected + " but was " + actual);
  }

  /** Asks the parent to find `text` in the library's log. */
  public static void expectLog(String text) {
    System.out.println(kExpectLog + text);
  }

  private static final List<Path> scratch = new ArrayList<>();

  /** A folder of this run, removed when every check passed (kept to look at otherwise). */
  public static Path scratchFolder(Path parent, String prefix) throws IOException {
    Path dir = Files.createTempDirectory(parent, prefix);
    scratch.add(dir);
    return dir;
  }

  /** Prints the closing line and ends the child JVM with its outcome. */
  public static void finish() throws IOException {
    System.out.println(passed + " passed, " + failed + " failed");
    System.out.flush();
    boolean ok = failed == 0 && passed > 0;
    if (ok) {
      for (Path dir : scratch) {
        try (Stream<Path> files = Files.walk(dir)) {
          for (Path f : files.sorted(Comparator.reverseOrder()).toList()) Files.delete(f);
        }
      }
    }
    System.exit(ok ? 0 : 1);
  }

  public static boolean isChild(String[] args) {
    return args.length > 0 && args[0].equals("--child");
  }

  /** The arguments after "--child". */
  public static String[] childArgs(String[] args) {
    String[] rest = new String[args.length - 1];
    System.arraycopy(args, 1, rest, 0, rest.length);
    return rest;
  }

  /** Runs `main` in a child JVM with JNI checks and fails on its failures, JNI warnings or missing log lines. */
  public static void runChild(Class<?> main, String[] args) throws IOException, InterruptedException {
    List<String> command = new ArrayList<>();
    command.add(System.getProperty("java.home") + "/bin/java");
    command.add("-Xcheck:jni");
    command.add("-Djava.library.path=" + System.getProperty("java.library.path"));
    command.add("-cp");
    command.add(System.getProperty("java.class.path"));
    command.add(main.getName());
    command.add("--child");
    for (String a : args) command.add(a);
    Process child = new ProcessBuilder(command).redirectErrorStream(true).start();
    child.getOutputStream().close();
    ByteArrayOutputStream captured = new ByteArrayOutputStream();
    try (InputStream in = child.getInputStream()) {
      in.transferTo(captured);
    }
    if (!child.waitFor(240, TimeUnit.SECONDS)) child.destroyForcibly();
    String output = captured.toString(java.nio.charset.StandardCharsets.UTF_8);
    System.out.print(output);

    List<String> problems = new ArrayList<>();
    if (child.exitValue() != 0) problems.add("the child JVM exited with " + child.exitValue());
    for (String line : output.split("\n")) {
      if (line.contains("WARNING in native method") || line.contains("FATAL ERROR in native method")
          || line.contains("JNI local refs") || line.contains("exceeds capacity"))
        problems.add("JNI check: " + line);
      if (line.startsWith(kExpectLog)) {
        String text = line.substring(kExpectLog.length());
        boolean found = false;
        for (String other : output.split("\n"))
          if (!other.startsWith(kExpectLog) && other.contains(text)) found = true;
        if (!found) problems.add("no log line with: " + text);
      }
    }
    for (String p : problems) System.out.println("FAILED: " + p);
    System.out.println(problems.isEmpty() ? "child JVM: no JNI warnings, every expected log line found"
                                          : problems.size() + " problems in the child JVM");
    System.exit(problems.isEmpty() ? 0 : 1);
  }
}
