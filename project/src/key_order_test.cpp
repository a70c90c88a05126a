/*
 * Checks sort_package_keys from raw JSON text to exact output text, so key order, value rules,
 * two-space indentation, number spelling and the final newline are pinned together. A table of
 * input and output pairs drives the accepted cases through one loop. A second test feeds text that
 * must be refused and probes both sides of the nesting limit.
 */
#include "zul/project/key_order.h"

#include <string>

#include <gtest/gtest.h>

namespace zul::project {
namespace {

struct Case {
  // Printed on a failure, since the two texts alone do not say which rule broke.
  const char* name;
  std::string input;
  // Compared byte for byte, so it includes the newline that ends the output, even for an empty
  // object.
  std::string sorted;
};

TEST(SortPackageKeys, OrdersKeysAndAppliesValueRules) {
  // Two rows worth tracing: keywords [b, a, b, 1, null] loses its non-strings and its repeat and
  // comes out sorted as a, b, while files [b, a, b, 1] is filtered the same way but keeps the
  // order b, a. In the numbers row, 18446744073709551615 is 2^64-1, the largest unsigned 64-bit
  // value, and must come out digit for digit instead of as a rounded double.
  const Case cases[] = {
      {"root order and unlisted groups",
       R"({"version":"1.0.0","name":"x","zeta":1,"_private":2,"Capital":3,"engines":{"npm":">=9","node":">=18"}})",
       R"({
  "name": "x",
  "version": "1.0.0",
  "engines": {
    "node": ">=18",
    "npm": ">=9"
  },
  "Capital": 3,
  "zeta": 1,
  "_private": 2
}
)"},
      {"near misses of listed keys are unlisted",
       R"({"Name":1," name":2,"name":3,"":4,"_":5,"_a":6})",
       R"({
  "name": 3,
  "": 4,
  " name": 2,
  "Name": 1,
  "_": 5,
  "_a": 6
}
)"},
      {"string lists",
       R"({"files":["b","a","b",1],"keywords":["b","a","b",1,null]})",
       R"({
  "keywords": [
    "a",
    "b"
  ],
  "files": [
    "b",
    "a"
  ]
}
)"},
      {"rules leave values of another type alone",
       R"({"repository":"github:x/y","files":"dist","bugs":"https://b","husky":[{"b":1,"a":2}]})",
       R"({
  "bugs": "https://b",
  "repository": "github:x/y",
  "files": "dist",
  "husky": [
    {
      "b": 1,
      "a": 2
    }
  ]
}
)"},
      {"scripts keep their order, dependencies sort only their own members",
       R"({"dependencies":{"b":{"z":1,"y":2},"a":"1"},"scripts":{"test":"t","build":"b"}})",
       R"({
  "scripts": {
    "test": "t",
    "build": "b"
  },
  "dependencies": {
    "a": "1",
    "b": {
      "z": 1,
      "y": 2
    }
  }
}
)"},
      {"deep-sorted objects, arrays not entered",
       R"({"husky":{"hooks":{"pre-push":"p","pre-commit":"c"},"list":[{"b":1,"a":2}],"a":0}})",
       R"({
  "husky": {
    "a": 0,
    "hooks": {
      "pre-commit": "c",
      "pre-push": "p"
    },
    "list": [
      {
        "b": 1,
        "a": 2
      }
    ]
  }
}
)"},
      {"listed keys first",
       R"({"author":{"url":"u","x":1,"name":"n"},"bugs":{"z":1,"email":"e","url":"u"}})",
       R"({
  "bugs": {
    "url": "u",
    "email": "e",
    "z": 1
  },
  "author": {
    "name": "n",
    "url": "u",
    "x": 1
  }
}
)"},
      {"publishConfig takes the root order",
       R"({"publishConfig":{"zeta":1,"bin":{"b":"2","a":"1"},"access":"public"}})",
       R"({
  "publishConfig": {
    "bin": {
      "a": "1",
      "b": "2"
    },
    "access": "public",
    "zeta": 1
  }
}
)"},
      {"devEngines",
       R"({"devEngines":{"runtime":{"onFail":"warn","name":"node"},"packageManager":[{"version":"9","extra":1,"name":"npm"},"pnpm"]}})",
       R"({
  "devEngines": {
    "packageManager": [
      {
        "name": "npm",
        "version": "9",
        "extra": 1
      },
      "pnpm"
    ],
    "runtime": {
      "name": "node",
      "onFail": "warn"
    }
  }
}
)"},
      {"a repeated key counts once, first position, last value",
       R"({"version":"1","name":"a","version":"2","zz":{"b":1,"a":2,"b":3}})",
       R"({
  "name": "a",
  "version": "2",
  "zz": {
    "b": 3,
    "a": 2
  }
}
)"},
      {"a root array stays as read",
       R"([{"version":"1","name":"a"},3])",
       R"([
  {
    "version": "1",
    "name": "a"
  },
  3
])"
       "\n"},
      {"empty root object", "{}", "{}\n"},
      {"numbers", R"({"n":[1E3,2.50,1e16,1.5e-7,0.00001,-0,18446744073709551615,-5]})",
       R"({
  "n": [
    1000.0,
    2.5,
    1e+16,
    1.5e-7,
    0.00001,
    -0.0,
    18446744073709551615,
    -5
  ]
}
)"},
      {"byte-order mark kept", "\xEF\xBB\xBF{\"b\":1,\"a\":\"\\u00e9\"}", "\xEF\xBB\xBF{\n  \"a\": \"\xC3\xA9\",\n  \"b\": 1\n}\n"},
  };
  for (const Case& c : cases) {
    const auto sorted = sort_package_keys(c.input);
    // Ends the test on a refusal, because the next line dereferences the result.
    ASSERT_TRUE(sorted.has_value()) << c.name << ": " << sorted.error().message();
    EXPECT_EQ(*sorted, c.sorted) << c.name;
  }
}

TEST(SortPackageKeys, RefusesWhatIsNotOneJsonValue) {
  // 128 nested arrays must be refused while the 127 at the end of this test pass, so moving the
  // limit by one in either direction fails here.
  const std::string too_deep = std::string(128, '[') + std::string(128, ']');
  // The last two texts hold no value: one is empty, the other a byte-order mark with nothing after
  // it. The table above accepts the mark in front of an object, so it is the absent value that is
  // refused.
  for (const std::string& text : {std::string("{\"a\":1} x"), std::string("{\"a\":}"), too_deep,
                                  std::string(""), std::string("\xEF\xBB\xBF")}) {
    EXPECT_FALSE(sort_package_keys(text).has_value()) << text;
  }
  EXPECT_TRUE(sort_package_keys(std::string(127, '[') + std::string(127, ']')).has_value());
}

}  // namespace
}  // namespace zul::project
