// A small JSON value: enough for the command channel's messages and replies.
#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorvel {

class Json {
public:
    enum class Kind { Null, Bool, Number, String, Array, Object };

    Json() = default;
    Json(std::nullptr_t) {}
    Json(bool b) : kind_(Kind::Bool), bool_(b) {}
    Json(double n) : kind_(Kind::Number), number_(n) {}
    Json(int n) : kind_(Kind::Number), number_(n) {}
    Json(const char* s) : kind_(Kind::String), string_(s) {}
    Json(std::string s) : kind_(Kind::String), string_(std::move(s)) {}

    static Json array() { Json j; j.kind_ = Kind::Array; return j; }
    static Json object() { Json j; j.kind_ = Kind::Object; return j; }

    Kind kind() const { return kind_; }
    bool is_null() const { return kind_ == Kind::Null; }
    bool is_bool() const { return kind_ == Kind::Bool; }
    bool is_number() const { return kind_ == Kind::Number; }
    bool is_string() const { return kind_ == Kind::String; }
    bool is_array() const { return kind_ == Kind::Array; }
    bool is_object() const { return kind_ == Kind::Object; }

    bool as_bool(bool fallback = false) const { return is_bool() ? bool_ : fallback; }
    double as_number(double fallback = 0) const { return is_number() ? number_ : fallback; }
    const std::string& as_string() const { return string_; }
    const std::vector<Json>& items() const { return items_; }
    const std::map<std::string, Json>& members() const { return members_; }

    // Member access on objects; a missing member (or a non-object) reads as null.
    const Json& operator[](const std::string& key) const;
    Json& set(const std::string& key, Json value);
    Json& push(Json value);

    std::string dump() const;
    void dump_into(std::string& out) const;
    // Parses a whole JSON text; nothing when the text is not valid JSON.
    static std::optional<Json> parse(const std::string& text);
    // The text of member `name` of a JSON object text when it is a string, found without
    // building the object (members before it are stepped over); nothing otherwise.
    static std::optional<std::string> peek_member(const std::string& text, const std::string& name);

private:
    Kind kind_ = Kind::Null;
    bool bool_ = false;
    double number_ = 0;
    std::string string_;
    std::vector<Json> items_;
    std::map<std::string, Json> members_;
};

// Writes a string as a JSON string literal (with quotes), safe to embed in a script.
std::string json_quote(const std::string& s);

}  // namespace quorvel
