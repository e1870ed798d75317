#include "store/app_state_shape.h"

#include <nlohmann/json.hpp>

#include <string>

namespace talvio::store {
namespace {

using nlohmann::json;

enum class Kind { none, object, other };

// Streams the document and remembers only the two facts the shape rule needs:
// the kind of the top-level value and the kind of its last "favorites" member
// (the last one, because JSON readers keep the last of duplicate keys).
class ShapeReader final : public nlohmann::json_sax<json> {
 public:
  Kind top = Kind::none;
  Kind favorites = Kind::none;
  std::string fault;

  bool null() override { return value(Kind::other); }
  bool boolean(bool) override { return value(Kind::other); }
  bool number_integer(number_integer_t) override { return value(Kind::other); }
  bool number_unsigned(number_unsigned_t) override { return value(Kind::other); }
  bool number_float(number_float_t, const string_t&) override { return value(Kind::other); }
  bool string(string_t&) override { return value(Kind::other); }
  bool binary(binary_t&) override { return value(Kind::other); }
  bool start_object(std::size_t) override {
    value(Kind::object);
    ++depth_;
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override {
    value(Kind::other);
    ++depth_;
    return true;
  }
  bool end_array() override { return close(); }
  bool key(string_t& name) override {
    if (depth_ == 1) next_is_favorites_ = name == "favorites";
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override {
    fault = without_id_prefix(error.what());
    return false;
  }

 private:
  bool value(Kind kind) {
    if (depth_ == 0) {
      top = kind;
    } else if (depth_ == 1 && next_is_favorites_) {
      favorites = kind;
      next_is_favorites_ = false;
    }
    return true;
  }
  bool close() {
    --depth_;
    return true;
  }
  // "[json.exception.parse_error.101] parse error at ..." reads better without the id.
  static std::string without_id_prefix(const std::string& text) {
    if (!text.empty() && text.front() == '[') {
      auto end = text.find("] ");
      if (end != std::string::npos) return text.substr(end + 2);
    }
    return text;
  }

  int depth_ = 0;
  bool next_is_favorites_ = false;
};

}  // namespace

namespace {

enum class Fault { none, not_json, no_favorites };

Fault find_fault(std::string_view contents, std::string& description) {
  ShapeReader reader;
  if (!json::sax_parse(contents, &reader)) {
    description = reader.fault;
    return Fault::not_json;
  }
  if (reader.top != Kind::object || reader.favorites != Kind::object) return Fault::no_favorites;
  return Fault::none;
}

}  // namespace

std::optional<std::string> app_state_fault(std::string_view contents) {
  std::string description;
  switch (find_fault(contents, description)) {
    case Fault::none: return std::nullopt;
    case Fault::not_json: return "is not valid JSON (" + description + ")";
    case Fault::no_favorites: return std::string("has no \"favorites\" object");
  }
  return std::nullopt;
}

Status check_app_state_text(std::string_view contents) {
  std::string description;
  switch (find_fault(contents, description)) {
    case Fault::none: return {};
    case Fault::not_json: return fail("store_write refused: contents are not valid JSON (" + description + ")");
    case Fault::no_favorites:
      return fail("store_write refused: contents do not look like app state (missing/invalid \"favorites\")");
  }
  return {};
}

}  // namespace talvio::store
