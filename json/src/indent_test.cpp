#include "zul/json/indent.h"

#include <gtest/gtest.h>

namespace zul::json {
namespace {

TEST(DetectIndent, FindsTheMostUsedStep) {
  struct Case {
    const char* text;
    const char* unit;
  };
  const Case cases[] = {
      {"{\n  \"a\": {\n    \"b\": 1\n  }\n}\n", "  "},
      {"{\r\n    \"a\": [\r\n        1\r\n    ]\r\n}\r\n", "    "},
      {"{\n\t\"a\": {\n\t\t\"b\": 1\n\t}\n}\n", "\t"},
      {"{\"a\":{\"b\":1}}", ""},
      {"", ""},
      {"{\n\n\n}\n", ""},
      // Lines at an unchanged depth add to the step used last: 4 beats 2 and 6.
      {"{\n    a\n    b\n    c\n    d\n      e\n}\n", "    "},
      // Tabs win only with more tab-indented lines than space-indented ones.
      {"{\n\ta\n\tb\n  c\n}\n", "\t"},
      {"{\n\ta\n  b\n}\n", " "},
      // A lone carriage return is part of a line, not a line end.
      {"{\r  a\n}", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(detect_indent(c.text), c.unit) << c.text;
  }
}

}  // namespace
}  // namespace zul::json
