// JSON from outside: parsed with a bound on its nesting, and named in messages without being
// printed. Printing or copying a value walks it recursively, so a document nested a hundred
// thousand deep would overflow the stack, and even a shallow one can be megabytes long.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

// Thrown by vqParseJson for a document nested deeper than its bound.
class VqJsonTooDeep : public std::runtime_error {
 public:
  explicit VqJsonTooDeep(std::size_t bound)
      : std::runtime_error("it is nested deeper than " + std::to_string(bound) + " levels") {}
};

// Parses text (throwing what the parser throws for text that is not JSON), refusing arrays and
// objects nested deeper than maxDepth.
template <class Json>
Json vqParseJson(const std::string& text, std::size_t maxDepth) {
  typename Json::parser_callback_t bound = [maxDepth](int depth, typename Json::parse_event_t event,
                                                      Json&) {
    if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
        static_cast<std::size_t>(depth) >= maxDepth)
      throw VqJsonTooDeep(maxDepth);
    return true;
  };
  return Json::parse(text, bound);
}

// How a message names a value: null, flags and numbers as they stand, a text in quotes (its
// control characters escaped, cut after 40 characters), a list or an object by its size only.
template <class Json>
std::string vqJsonName(const Json& v) {
  if (v.is_array())
    return "a list of " + std::to_string(v.size()) + (v.size() == 1 ? " value" : " values");
  if (v.is_object())
    return "an object of " + std::to_string(v.size()) + (v.size() == 1 ? " key" : " keys");
  if (!v.is_string()) return v.dump();
  const std::string& s = v.template get_ref<const std::string&>();
  const std::size_t kShown = 40;
  if (s.size() <= kShown) return Json(s).dump(-1, ' ', false, Json::error_handler_t::replace);
  std::size_t cut = kShown;
  while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;  // UTF-8 start
  std::string shown = Json(s.substr(0, cut)).dump(-1, ' ', false, Json::error_handler_t::replace);
  shown.insert(shown.size() - 1, "...");
  return shown + " (" + std::to_string(s.size()) + " bytes)";
}
