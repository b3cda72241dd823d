package jvmtest.support;

import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;

/** Reads the JSON the driver and the library write: objects, arrays, strings, numbers, literals. */
public final class Json {
  private final String text;
  private int at;

  private Json(String text) {
    this.text = text;
  }

  /** Maps for objects, lists for arrays, String, Double, Boolean or null. */
  public static Object parse(String text) {
    Json p = new Json(text);
    Object v = p.value();
    p.blank();
    if (p.at != text.length()) throw p.error("trailing text");
    return v;
  }

  @SuppressWarnings("unchecked")
  public static Map<String, Object> object(Object v) {
    return (Map<String, Object>) v;
  }

  @SuppressWarnings("unchecked")
  public static List<Object> array(Object v) {
    return (List<Object>) v;
  }

  private IllegalArgumentException error(String what) {
    return new IllegalArgumentException(what + " at offset " + at);
  }

  private void blank() {
    while (at < text.length() && Character.isWhitespace(text.charAt(at))) at++;
  }

  private Object value() {
    blank();
    if (at >= text.length()) throw error("unexpected end");
    char c = text.charAt(at);
    if (c == '{') {
      at++;
      Map<String, Object> m = new LinkedHashMap<>();
      blank();
      if (text.charAt(at) == '}') {
        at++;
        return m;
      }
      while (true) {
        blank();
        String key = string();
        blank();
        expect(':');
        m.put(key, value());
        blank();
        if (text.charAt(at) == ',') {
          at++;
          continue;
        }
        expect('}');
        return m;
      }
    }
    if (c == '[') {
      at++;
      List<Object> l = new ArrayList<>();
      blank();
      if (text.charAt(at) == ']') {
        at++;
        return l;
      }
      while (true) {
        l.add(value());
        blank();
        if (text.charAt(at) == ',') {
          at++;
          continue;
        }
        expect(']');
        return l;
      }
    }
    if (c == '"') return string();
    for (String word : new String[] {"true", "false", "null"}) {
      if (text.startsWith(word, at)) {
        at += word.length();
        return word.equals("null") ? null : Boolean.valueOf(word);
      }
    }
    int start = at;
    while (at < text.length() && "+-0123456789.eE".indexOf(text.charAt(at)) >= 0) at++;
    if (start == at) throw error("unexpected character");
    return Double.valueOf(text.substring(start, at));
  }

  private void expect(char c) {
    if (at >= text.length() || text.charAt(at) != c) throw error("expected " + c);
    at++;
  }

  private String string() {
    expect('"');
    StringBuilder b = new StringBuilder();
    while (true) {
      if (at >= text.length()) throw error("unterminated string");
      char c = text.charAt(at++);
      if (c == '"') return b.toString();
      if (c != '\\') {
        b.append(c);
        continue;
      }
      char e = text.charAt(at++);
      switch (e) {
        case 'n': b.append('\n'); break;
        case 't': b.append('\t'); break;
        case 'r': b.append('\r'); break;
        case 'b': b.append('\b'); break;
        case 'f': b.append('\f'); break;
        case 'u':
          b.append((char) Integer.parseInt(text.substring(at, at + 4), 16));
          at += 4;
          break;
        default: b.append(e);
      }
    }
  }
}
