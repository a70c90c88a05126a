// The speed reference for reading a package-lock.json: reads the file named on
// the command line and walks packages/*/engines with simdjson On-Demand,
// counting the engines that name a range as text, which it prints.
#include <simdjson.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  simdjson::padded_string text;
  if (simdjson::padded_string::load(argv[1]).get(text)) return 1;
  simdjson::ondemand::parser parser;
  simdjson::ondemand::document doc;
  if (parser.iterate(text).get(doc)) return 1;
  simdjson::ondemand::object packages;
  if (doc.find_field_unordered("packages").get_object().get(packages)) return 1;
  std::size_t ranges = 0;
  for (auto member : packages) {
    simdjson::ondemand::object record;
    if (member.value().get_object().get(record)) return 1;
    simdjson::ondemand::object engines;
    if (record.find_field_unordered("engines").get_object().get(engines)) continue;
    for (auto engine : engines) {
      std::string_view range;
      if (!engine.value().get_string().get(range)) ++ranges;
    }
  }
  std::printf("%zu\n", ranges);
  return 0;
}
