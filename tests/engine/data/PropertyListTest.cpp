/*
 * Checks the property list value type from both ends: values built in memory are written as XML
 * and parsed back, and hand-written or broken text is parsed and its values or error messages
 * examined. wrap() supplies the XML header and plist element around a body, and everyKind()
 * supplies one value holding the supported kinds for the round trips. File tests work in a
 * temporary folder and swap the search paths of the shared FileUtils instance, which must be put
 * back afterwards. LogCapture collects warnings, so failures can be checked for exactly one log
 * line.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "base/Log.h"
#include "data/FileUtils.h"
#include "data/PropertyList.h"

namespace lumen {
namespace {

namespace fs = std::filesystem;

// Collects the log lines written while it lives.
class LogCapture {
 public:
  LogCapture() {
    // The sink captures this, so the object has to stay at one address for as long as the sink is
    // registered.
    id_ = addLogSink([this](LogLevel level, const std::string& text) {
      // Lower levels are dropped, so informational output cannot upset the tests that expect
      // exactly one line.
      if (level >= LogLevel::Warning) lines.push_back(text);
    });
  }
  // Without the removal, the next log line would call into a destroyed object.
  ~LogCapture() { removeLogSink(id_); }
  std::vector<std::string> lines;

 private:
  int id_;
};

std::string wrap(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + body + "\n</plist>\n";
}

PlistValue everyKind() {
  std::vector<uint8_t> bytes;
  // Covers each possible byte once. 256 is 85 groups of three plus one byte, so the base64 form
  // also has to end in padding.
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<uint8_t>(i));
  PlistValue root = PlistValue::makeDict();
  // Keys deliberately out of alphabetical order: the file order must survive.
  root.set("zeta", PlistValue::makeString("entities & < > \" ' and ]]> too"));
  root.set("alpha", PlistValue::makeString("Grüße, 日本語, emoji \U0001F3B2"));
  // XML readers normally turn a raw carriage return into a line feed, so this string comes back
  // intact only if the writer protects it. The outer blanks must not be trimmed either.
  root.set("spaces", PlistValue::makeString("  leading\ttab\nnewline\r\nCRLF trailing  "));
  root.set("empty", PlistValue::makeString(""));
  root.set("int", PlistValue::makeInteger(-42));
  root.set("big", PlistValue::makeInteger(std::numeric_limits<int64_t>::max()));
  // The smallest value has a magnitude one above the largest, so it cannot be read as a positive
  // int64_t and then negated.
  root.set("small", PlistValue::makeInteger(std::numeric_limits<int64_t>::min()));
  root.set("real", PlistValue::makeReal(0.1));
  root.set("tiny", PlistValue::makeReal(-2.5e-300));
  // The largest finite double: rounding its text upward would make it overflow when read.
  root.set("huge", PlistValue::makeReal(1.7976931348623157e308));
  root.set("yes", PlistValue::makeBool(true));
  root.set("no", PlistValue::makeBool(false));
  root.set("when", PlistValue::makeDate(1714564800));  // 2024-05-01T12:00:00Z
  // 1969 had 365 days, so this lands exactly on 1969-01-01T00:00:00Z and exercises negative
  // seconds.
  root.set("before1970", PlistValue::makeDate(-86400 * 365));
  root.set("blob", PlistValue::makeData(bytes));
  root.set("noBytes", PlistValue::makeData({}));
  PlistValue list = PlistValue::makeArray();
  list.push(PlistValue::makeInteger(1));
  PlistValue inner = PlistValue::makeDict();
  // Empty containers are nested as well as filled ones, since an element without children is
  // easily lost or read as another kind.
  inner.set("deep", PlistValue::makeArray());
  inner.set("key with <markup>", PlistValue::makeString("v"));
  list.push(inner);
  list.push(PlistValue::makeDict());
  root.set("list", list);
  return root;
}

TEST(PropertyList, RoundTripKeepsEveryKindAndKeyOrder) {
  PlistValue original = everyKind();
  std::string xml = original.toXml();
  std::string error;
  auto parsed = PlistValue::fromString(xml, &error);
  // The parse result is dereferenced below, so a failed parse has to end the test here and show
  // the reason with the XML.
  ASSERT_TRUE(parsed) << error << "\n" << xml;
  EXPECT_TRUE(*parsed == original) << xml;
  // Order is compared through keys() as well, so the check does not depend on equality taking
  // order into account.
  EXPECT_EQ(parsed->keys(), original.keys());
  EXPECT_EQ(parsed->toXml(), xml);  // writing is deterministic
  EXPECT_EQ(parsed->stringForKey("when"), "2024-05-01T12:00:00Z");
  EXPECT_EQ(parsed->stringForKey("before1970"), "1969-01-01T00:00:00Z");
}

// Whatever the reader accepts, the writer writes so that the reader gives back the same value.
TEST(PropertyList, EverythingReadWritesBackTheSame) {
  // These inputs have more than one spelling or are awkward to write: control characters as
  // references, CDATA holding "]]", bytes that are not UTF-8, an empty key, a duplicate key, a
  // date without its Z, and base64 split by a line break, where "QU" and "JD" join to the bytes of
  // "ABC".
  const std::string documents[] = {
      wrap("<string>line\rend\r\nnext</string>"),
      wrap("<string>&#13;&#10;&#9;&#1;&#x1F;&#127;</string>"),
      wrap("<string><![CDATA[<&>]]>]]&gt;</string>"),
      wrap("<string>\xFF\xFE not UTF-8 \xC3</string>"),
      wrap("<dict><key>&#13;&amp;</key><string/><key></key><integer>0x7fffffffffffffff</integer></dict>"),
      wrap("<dict><key>a</key><integer>1</integer><key>a</key><integer>2</integer></dict>"),
      wrap("<array><real>-0</real><real>1e308</real><real>nan</real><real>-inf</real><real>+.5</real></"
           "array>"),
      wrap("<date>0000-01-01T00:00:00</date>"),
      wrap("<data> QU\nJD </data>"),
  };
  for (const auto& text : documents) {
    SCOPED_TRACE(text);
    std::string error;
    auto first = PlistValue::fromString(text, &error);
    ASSERT_TRUE(first) << error;
    EXPECT_TRUE(first->writable());
    const std::string xml = first->toXml();
    auto second = PlistValue::fromString(xml, &error);
    ASSERT_TRUE(second) << error << "\n" << xml;
    // The two written texts are compared rather than the values, because the NaN in one document
    // would not equal itself. The input is not compared, since its spelling may legitimately
    // change.
    EXPECT_EQ(second->toXml(), xml);
  }
  // A value made in memory with a NUL cannot be written to a file.
  PlistValue bad = PlistValue::makeDict();
  // The explicit length keeps the embedded NUL; built from a plain literal, the string would end
  // after "a".
  bad.set("name", PlistValue::makeString(std::string("a\0b", 3)));
  std::string why;
  EXPECT_FALSE(bad.writable(&why));
  EXPECT_NE(why.find("NUL"), std::string::npos) << why;
  LogCapture log;
  EXPECT_FALSE(bad.writeToFile((fs::temp_directory_path() / "never-written.plist").string()));
  EXPECT_FALSE(fs::exists(fs::temp_directory_path() / "never-written.plist"));
  // The refusal must be logged once: neither silent nor repeated by each layer it passes through.
  EXPECT_EQ(log.lines.size(), 1u);
}

TEST(PropertyList, WriteToFileAndReadBackThroughSearchPaths) {
  // The process id keeps test runs that happen at the same time out of each other's folder.
  fs::path dir = fs::temp_directory_path() / ("plist-test-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // Search paths belong to the one shared FileUtils instance, so later tests would look in a
  // deleted folder if these were not put back.
  auto saved = FileUtils::instance().searchPaths();
  FileUtils::instance().setSearchPaths({dir.string()});
  ASSERT_TRUE(everyKind().writeToFile((dir / "Every.plist").string()));
  // Only the bare name is given, so the file can be found only through the search path set above.
  auto read = PlistValue::fromFile("Every.plist");
  FileUtils::instance().setSearchPaths(saved);
  fs::remove_all(dir);
  // Asserted after the cleanup, so a failed read still leaves the search paths restored and the
  // folder removed.
  ASSERT_TRUE(read);
  EXPECT_TRUE(*read == everyKind());
}

TEST(PropertyList, ReadsHandWrittenSyntax) {
  // Packs the liberties of hand-edited files into one document: a byte order mark, CRLF,
  // single-quoted attributes, comments before, inside and after the content, and a doctype whose
  // bracketed part contains its own ">", so skipping to the first ">" would stop too early.
  const std::string text =
      "\xEF\xBB\xBF<?xml version='1.0' encoding='UTF-8'?>\r\n"
      "<!-- a comment before the doctype -->\n"
      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"x.dtd\" [ <!ENTITY x \"y\"> ]>\n"
      "<plist version=\"1.0\">\n"
      "<dict>\n"
      "  <!-- comment between entries -->\n"
      "  <key>text</key><string>a&amp;b &lt;c&gt; &quot;q&quot; &apos;s&apos; "
      "&#65;&#x263A;&#x1F600;</string>\n"
      "  <key>cdata</key><string><![CDATA[<not> &markup;]]> and more</string>\n"
      "  <key>padded</key><integer>\n   42\n </integer>\n"
      "  <key>hex</key><integer>0x1F</integer>\n"
      "  <key>plus</key><integer>+7</integer>\n"
      "  <key>real</key><real> 3.25 </real>\n"
      "  <key>wholeReal</key><real>2</real>\n"
      "  <key>t</key><true></true>\n"
      "  <key>f</key><false />\n"
      "  <key>blank</key><string/>\n"
      "  <key>b64</key><data>\n    aGVs\n    bG8=\n  </data>\n"
      "  <key>d</key><date>2000-02-29T23:59:59Z</date>\n"
      "  <key>list</key><array><string>one</string><!-- c --><integer>2</integer></array>\n"
      "  <key>emptyDict</key><dict></dict>\n"
      "</dict>\n"
      "</plist>\n"
      "<!-- trailing comment -->\n";
  std::string error;
  auto v = PlistValue::fromString(text, &error);
  ASSERT_TRUE(v) << error;
  // Decimal and hexadecimal references both become UTF-8; the last one lies above U+FFFF and needs
  // four bytes.
  EXPECT_EQ(v->stringForKey("text"), "a&b <c> \"q\" 's' A\u263A\U0001F600");
  // Markup inside CDATA stays literal, and the ordinary text after it joins the same string.
  EXPECT_EQ(v->stringForKey("cdata"), "<not> &markup; and more");
  EXPECT_EQ(v->intForKey("padded"), 42);
  EXPECT_EQ(v->intForKey("hex"), 31);
  EXPECT_EQ(v->intForKey("plus"), 7);
  EXPECT_DOUBLE_EQ(v->doubleForKey("real"), 3.25);
  // The element decides the kind, not the digits: "2" inside a real element does not become an
  // integer.
  EXPECT_TRUE(v->valueForKey("wholeReal")->isReal());
  EXPECT_TRUE(v->boolForKey("t"));
  // The kind is checked first because a missing key also reads as false, so the next line alone
  // would prove nothing.
  EXPECT_TRUE(v->valueForKey("f")->isBool());
  EXPECT_FALSE(v->boolForKey("f"));
  EXPECT_TRUE(v->valueForKey("blank")->isString());
  const auto& bytes = v->valueForKey("b64")->dataBytes();
  // The line break inside the data is skipped: "aGVs" gives "hel" and "bG8=" gives "lo".
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "hello");
  // 2000 is divisible by 400, so it is a leap year and 29 February is a real date.
  EXPECT_EQ(v->stringForKey("d"), "2000-02-29T23:59:59Z");
  ASSERT_NE(v->arrayForKey("list"), nullptr);
  EXPECT_EQ(v->arrayForKey("list")->size(), 2u);
  // The comment between the items takes no index, so the integer is item 1; the next line shows
  // that an index equal to the size gives null.
  EXPECT_EQ(v->arrayForKey("list")->itemAt(1)->asInt(), 2);
  EXPECT_EQ(v->arrayForKey("list")->itemAt(2), nullptr);
  EXPECT_NE(v->dictForKey("emptyDict"), nullptr);
  EXPECT_EQ(v->keys(),
            (std::vector<std::string>{"text", "cdata", "padded", "hex", "plus", "real", "wholeReal", "t", "f",
                                      "blank", "b64", "d", "list", "emptyDict"}));
}

TEST(PropertyList, MalformedInputIsRejectedWithAReason) {
  const std::string good = wrap("<dict><key>a</key><integer>1</integer></dict>");
  struct Case {
    const char* name;
    std::string text;
    // A fragment of the expected message, so the wording around it can change without touching the
    // table.
    const char* reason;
  };
  // Each row breaks one rule. Removing 10 characters from the good document takes off exactly the
  // line break, "</plist>" and the final line break, leaving a complete value in an unclosed
  // plist. 9223372036854775808 is one above the largest int64_t, and 2023 is not a leap year, so
  // its 29 February is refused although the format is right.
  const Case cases[] = {
      {"empty", "", "empty document"},
      {"truncated after the value", good.substr(0, good.size() - 10), "missing </plist>"},
      {"truncated in text", "<plist><dict><key>a</key><string>abc", "missing </string>"},
      {"truncated in a tag", "<plist><dict><key>a</key><integ", "unterminated <integ>"},
      {"wrong nesting", wrap("<dict><key>a</key><array></dict></array>"), "wrong nesting"},
      {"bad integer", wrap("<integer>12abc</integer>"), "bad integer"},
      {"integer overflow", wrap("<integer>9223372036854775808</integer>"), "out of range"},
      {"bad real", wrap("<real>1.2.3</real>"), "bad real"},
      {"bad date", wrap("<date>2023-02-29T00:00:00Z</date>"), "bad date"},
      {"bad data", wrap("<data>ab$d</data>"), "bad base64"},
      {"html", "<html><body>404</body></html>", "not a property list"},
      {"plain text", "CoinValue=5", "text outside"},
      {"json", "{\"a\": 1}", "text outside"},
      {"unknown element", wrap("<dict><key>a</key><float>1</float></dict>"), "unknown element <float>"},
      {"key without value", wrap("<dict><key>a</key></dict>"), "has no value"},
      {"value without key", wrap("<dict><string>a</string></dict>"), "expected <key>"},
      {"key outside dict", wrap("<array><key>a</key></array>"), "outside a dictionary"},
      {"two roots", wrap("<string>a</string><string>b</string>"), "unexpected element"},
      {"unknown entity", wrap("<string>&nbsp;</string>"), "unknown entity"},
      {"bare ampersand", wrap("<string>fish & chips</string>"), "entity"},
      {"bad reference", wrap("<string>&#xD800;</string>"), "bad character reference"},
      {"markup in string", wrap("<string>a<b>c</b></string>"), "unexpected element"},
      {"text in bool", wrap("<true>yes</true>"), "unexpected text"},
      {"unterminated comment", wrap("<!-- <string>a</string>"), "unterminated comment"},
      {"content after plist", good + "<plist/>", "after </plist>"},
      {"empty plist", "<plist></plist>", "empty <plist>"},
      // XML has no form for NUL, so the writer could not give it back.
      {"raw NUL in a string", wrap(std::string("<string>a\0b</string>", 21)), "NUL character"},
      {"raw NUL in a key", wrap(std::string("<dict><key>\0</key><true/></dict>", 31)), "NUL character"},
      {"NUL in CDATA", wrap(std::string("<string><![CDATA[\0]]></string>", 30)), "NUL character"},
  };
  for (const auto& c : cases) {
    std::string error;
    auto v = PlistValue::fromString(c.text, &error);
    // A plain expectation lets the remaining cases run after one fails; the case name tells which
    // it was.
    EXPECT_FALSE(v) << c.name;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    // rfind with position 0 can match only at the start, so this demands that the message begins
    // with "line ".
    EXPECT_EQ(error.rfind("line ", 0), 0u) << c.name << ": " << error;
  }
}

TEST(PropertyList, DeepNestingIsRejectedWithoutExhaustingTheStack) {
  std::string open, close;
  // A parser that recursed without a limit would use stack for each of these 100000 levels and
  // could crash. The nesting is properly closed, so depth is the only reason to refuse it.
  for (int i = 0; i < 100000; ++i) {
    open += "<array>";
    close += "</array>";
  }
  std::string error;
  EXPECT_FALSE(PlistValue::fromString(wrap(open + close), &error));
  EXPECT_NE(error.find("too deep"), std::string::npos) << error;
}

TEST(PropertyList, FromFileLogsOneLineNamingFileAndReason) {
  fs::path dir = fs::temp_directory_path() / ("plist-bad-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before anything reads it.
  std::ofstream(dir / "Broken.plist") << wrap("<dict><key>a</key><integer>x</integer></dict>");
  auto saved = FileUtils::instance().searchPaths();
  FileUtils::instance().setSearchPaths({dir.string()});
  {
    // Each block has its own capture, so the line from the missing file is not counted against the
    // broken one.
    LogCapture log;
    EXPECT_FALSE(PlistValue::fromFile("Missing.plist"));
    // Asserted because the checks below index the first line, which would be out of bounds if
    // nothing was logged.
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("Missing.plist"), std::string::npos);
    EXPECT_NE(log.lines[0].find("not found"), std::string::npos);
  }
  {
    LogCapture log;
    EXPECT_FALSE(PlistValue::fromFile("Broken.plist"));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("Broken.plist"), std::string::npos);
    EXPECT_NE(log.lines[0].find("line 3: bad integer"), std::string::npos) << log.lines[0];
  }
  FileUtils::instance().setSearchPaths(saved);
  fs::remove_all(dir);
}

TEST(PropertyList, ScalarReadsConvertLikeText) {
  struct Case {
    PlistValue value;
    std::string text;
    // An int is narrower than the stored 64 bits, which is why the table has rows that expect
    // INT_MAX and INT_MIN.
    int integer;
    double real;
    bool flag;
  };
  // Numbers are read from the front of the text: "12abc" gives 12, and "1e3" gives 1 as an integer
  // but 1000 as a real. Fractions drop toward zero, so -0.75 becomes 0, yet it is still true
  // because it is not zero. Values too large for int stop at its limits: 2 to the power 40 gives
  // INT_MAX. "YES" is true although its number is 0, and a date reads as its year, 1970, but as
  // false.
  const Case cases[] = {
      {PlistValue::makeInteger(42), "42", 42, 42.0, true},
      {PlistValue::makeInteger(0), "0", 0, 0.0, false},
      {PlistValue::makeInteger(-7), "-7", -7, -7.0, true},
      {PlistValue::makeInteger(int64_t{1} << 40), "1099511627776", INT_MAX, 1099511627776.0, true},
      {PlistValue::makeReal(2.5), "2.5", 2, 2.5, true},
      {PlistValue::makeReal(0.1), "0.1", 0, 0.1, true},
      {PlistValue::makeReal(-0.75), "-0.75", 0, -0.75, true},
      {PlistValue::makeReal(3.0), "3", 3, 3.0, true},
      {PlistValue::makeReal(1e21), "1e+21", INT_MAX, 1e21, true},
      {PlistValue::makeReal(0.0), "0", 0, 0.0, false},
      {PlistValue::makeBool(true), "true", 1, 1.0, true},
      {PlistValue::makeBool(false), "false", 0, 0.0, false},
      {PlistValue::makeString("12abc"), "12abc", 12, 12.0, true},
      {PlistValue::makeString("  -3.9x"), "  -3.9x", -3, -3.9, true},
      {PlistValue::makeString("+8"), "+8", 8, 8.0, true},
      {PlistValue::makeString("1e3"), "1e3", 1, 1000.0, true},
      {PlistValue::makeString("abc"), "abc", 0, 0.0, false},
      {PlistValue::makeString(""), "", 0, 0.0, false},
      {PlistValue::makeString("true"), "true", 0, 0.0, true},
      {PlistValue::makeString("YES"), "YES", 0, 0.0, true},
      {PlistValue::makeString("no"), "no", 0, 0.0, false},
      {PlistValue::makeString("0"), "0", 0, 0.0, false},
      {PlistValue::makeString("0.0"), "0.0", 0, 0.0, false},
      {PlistValue::makeString("0.5"), "0.5", 0, 0.5, true},
      {PlistValue::makeString("99999999999"), "99999999999", INT_MAX, 99999999999.0, true},
      {PlistValue::makeString("-99999999999999999999"), "-99999999999999999999", INT_MIN, -1e20, true},
      {PlistValue::makeString("--5"), "--5", 0, 0.0, false},
      {PlistValue::makeDate(0), "1970-01-01T00:00:00Z", 1970, 1970.0, false},
      {PlistValue::makeData({'h', 'i'}), "aGk=", 0, 0.0, false},
      {PlistValue::makeArray(), "", 0, 0.0, false},
      {PlistValue::makeDict(), "", 0, 0.0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.value.asString(), c.text);
    EXPECT_EQ(c.value.asInt(), c.integer);
    // Allows a few units in the last place, enough for decimal rounding but not for a lost digit.
    EXPECT_DOUBLE_EQ(c.value.asDouble(), c.real);
    EXPECT_EQ(c.value.asBool(), c.flag);
  }
  // A real's text reads back to the same number.
  for (double d : {0.1, 1.0 / 3.0, 123456.789, -1e-7, 6.02214076e23}) {
    // The comparison is exact, unlike the table's, so the text must carry enough digits to single
    // out one double.
    EXPECT_EQ(PlistValue::makeString(PlistValue::makeReal(d).asString()).asDouble(), d);
  }
}

TEST(PropertyList, DatesOutsideTheWritableYearsAreClampedSoTheyReadBack) {
  struct Case {
    // Seconds since the start of 1970 UTC, negative for earlier dates.
    int64_t seconds;
    const char* text;
  };
  // Four-digit years limit what can be written, so both int64_t extremes move to the nearest end.
  // 253402300799 is the last second of 9999 and passes unchanged; one more falls back to it. The
  // last row is the first second of year 0 and also stays as it is.
  const Case cases[] = {
      {std::numeric_limits<int64_t>::max(), "9999-12-31T23:59:59Z"},
      {std::numeric_limits<int64_t>::min(), "0000-01-01T00:00:00Z"},
      {253402300800, "9999-12-31T23:59:59Z"},  // one second past the last writable one
      {253402300799, "9999-12-31T23:59:59Z"},
      {-62167219200, "0000-01-01T00:00:00Z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    PlistValue date = PlistValue::makeDate(c.seconds);
    EXPECT_EQ(date.asString(), c.text);
    auto back = PlistValue::fromString(date.toXml());
    ASSERT_TRUE(back.has_value());
    // The value read back must equal the one made, not merely print the same.
    EXPECT_EQ(*back, date);
  }
}

TEST(PropertyList, KeyedAndPathLookupsGiveAbsentResults) {
  auto v = PlistValue::fromString(
      wrap("<dict><key>Bunch_Detail</key><dict><key>Bunch1</key><dict><key>Level1</key><dict>"
           "<key>Timer_Value_In_Seconds</key><integer>90</integer>"
           "<key>Is_Level_With_Timer</key><true/></dict></dict></dict>"
           "<key>Name</key><string>x</string></dict>"));
  ASSERT_TRUE(v);
  // Each name but the last must lead to a dictionary; the last one is then read as the requested
  // type.
  EXPECT_EQ(v->intAtPath({"Bunch_Detail", "Bunch1", "Level1", "Timer_Value_In_Seconds"}), 90);
  // The text form converts the integer 90 like any other scalar read.
  EXPECT_EQ(v->stringAtPath({"Bunch_Detail", "Bunch1", "Level1", "Timer_Value_In_Seconds"}), "90");
  EXPECT_TRUE(v->boolAtPath({"Bunch_Detail", "Bunch1", "Level1", "Is_Level_With_Timer"}));
  // A missing key at the end reads as 0 / empty; a missing dictionary on the way makes it all absent.
  EXPECT_EQ(v->intAtPath({"Bunch_Detail", "Bunch1", "Level1", "Level_Coin_Value"}), 0);
  // The string lookup returns an optional, so a broken path can be told apart from empty text. The
  // numeric lookups have no such mark: their 0 may be stored or absent.
  EXPECT_EQ(v->stringAtPath({"Bunch_Detail", "Bunch2", "Level1", "Timer_Value_In_Seconds"}), std::nullopt);
  EXPECT_EQ(v->valueAtPath({"Name", "inner"}), nullptr);  // a string is not a dictionary
  EXPECT_EQ(v->doubleAtPath({"Nothing", "here"}), 0.0);
  EXPECT_FALSE(v->boolAtPath({"Bunch_Detail", "Bunch9"}));
  // Keys are case-sensitive.
  EXPECT_EQ(v->dictForKey("bunch_detail"), nullptr);
  // The key exists but holds a string, and asking for a dictionary does not convert it.
  EXPECT_EQ(v->dictForKey("Name"), nullptr);
  EXPECT_EQ(v->stringForKey("missing"), "");
  EXPECT_EQ(v->intForKey("missing"), 0);
  EXPECT_EQ(v->floatForKey("missing"), 0.0f);
  EXPECT_FALSE(v->boolForKey("missing"));
  // Only direct entries count, so the nested levels under Bunch1 do not add to the size.
  EXPECT_EQ(v->dictForKey("Bunch_Detail")->size(), 1u);
  // Keyed reads on a scalar are absent, not a crash.
  EXPECT_EQ(v->valueForKey("Name")->valueForKey("x"), nullptr);
  EXPECT_EQ(v->valueForKey("Name")->stringForKey("x"), "");
}

TEST(PropertyList, EditingKeepsOrderAndLookupConsistent) {
  PlistValue d = PlistValue::makeDict();
  // Inserted out of alphabetical order, so a sorted container underneath would show up in keys().
  for (const char* k : {"c", "a", "b", "d"}) d.set(k, PlistValue::makeString(k));
  d.set("a", PlistValue::makeInteger(5));  // replaced in place
  EXPECT_EQ(d.keys(), (std::vector<std::string>{"c", "a", "b", "d"}));
  EXPECT_TRUE(d.remove("c"));
  // The second removal finds nothing and reports false without disturbing the other entries.
  EXPECT_FALSE(d.remove("c"));
  EXPECT_EQ(d.keys(), (std::vector<std::string>{"a", "b", "d"}));
  EXPECT_EQ(d.intForKey("a"), 5);
  // Removing the first entry moved the later ones forward, so a lookup that remembered old
  // positions would miss here or return a neighbour.
  EXPECT_EQ(d.stringForKey("d"), "d");
  // Duplicate keys in a file: the last value wins, in the first place.
  auto v =
      PlistValue::fromString(wrap("<dict><key>k</key><integer>1</integer><key>j</key><true/>"
                                  "<key>k</key><integer>2</integer></dict>"));
  ASSERT_TRUE(v);
  // The repeated "k" keeps its first place ahead of "j", while its value comes from the later
  // entry.
  EXPECT_EQ(v->keys(), (std::vector<std::string>{"k", "j"}));
  EXPECT_EQ(v->intForKey("k"), 2);
}

TEST(PropertyList, ToJsonMirrorsTheValue) {
  auto v =
      PlistValue::fromString(wrap("<dict><key>n</key><integer>3</integer><key>list</key><array>"
                                  "<true/><real>0.5</real><string>s</string></array></dict>"));
  ASSERT_TRUE(v);
  // The expected literal is parsed and dumped too, so both sides share the same spacing and number
  // format and only the content can differ.
  EXPECT_EQ(v->toJson().dump(), Json::parse(R"({"n":3,"list":[true,0.5,"s"]})")->dump());
}

}  // namespace
}  // namespace lumen
