#pragma once

// What GoogleTest 1.12 writes for a passing, a failing, a skipped and a
// disabled test.
inline constexpr char kGoogleTestXml[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<testsuites tests=\"4\" failures=\"1\" disabled=\"1\" errors=\"0\" time=\"0\" name=\"AllTests\">\n"
    "  <testsuite name=\"Suite\" tests=\"2\" failures=\"1\" disabled=\"0\" skipped=\"0\" errors=\"0\" "
    "time=\"0\">\n"
    "    <testcase name=\"Passes\" file=\"t.cpp\" line=\"2\" status=\"run\" result=\"completed\" "
    "time=\"0.004\" "
    "classname=\"Suite\" />\n"
    "    <testcase name=\"Fails\" status=\"run\" result=\"completed\" time=\"0\" classname=\"Suite\">\n"
    "      <failure message=\"t.cpp:3&#x0A;Expected equality of these values:&#x0A;a &lt;b&gt; &amp; "
    "&quot;c&quot;\" "
    "type=\"\"><![CDATA[t.cpp:3\nExpected equality of these values:\na <b> & \"c\"]]></failure>\n"
    "    </testcase>\n"
    "  </testsuite>\n"
    "  <testsuite name=\"Other\" tests=\"2\" failures=\"0\" disabled=\"1\" skipped=\"1\" errors=\"0\" "
    "time=\"0\">\n"
    "    <testcase name=\"Skips\" status=\"run\" result=\"skipped\" time=\"0\" classname=\"Other\">\n"
    "      <skipped message=\"t.cpp:4&#x0A;not enforced by this system: seen x\"><![CDATA[t.cpp:4\n"
    "not enforced by this system: seen x]]></skipped>\n"
    "    </testcase>\n"
    "    <testcase name=\"DISABLED_Off\" status=\"notrun\" result=\"suppressed\" time=\"0\" "
    "classname=\"Other\" />\n"
    "  </testsuite>\n"
    "</testsuites>\n";
