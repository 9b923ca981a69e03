// The option table of hylra-smt2 (see options.h) and the output channels.
#include "smt2/options.h"

#include <ostream>
#include <vector>

#include "smt2reader/smt2Error.h"

namespace {

// How an option's value is written: true or false, a numeral, a string naming
// a channel, a symbol out of a few (Word); Accepted options take any value (or
// none) and keep nothing.
enum class Kind { Flag, Numeral, Channel, Word, Accepted };

// Which field counts depends on the option's Kind; Channel and Word share the text, and the other
// fields keep their defaults.
struct Value {
  bool flag = false;
  unsigned long numeral = 0;
  std::string text;
};

Value flag(bool b) {
  Value v;
  v.flag = b;
  return v;
}

Value numeral(unsigned long n) {
  Value v;
  v.numeral = n;
  return v;
}

Value text(std::string s) {
  Value v;
  v.text = std::move(s);
  return v;
}

}  // namespace

unsigned long readNumeral(const SExprPool& pool, SRef r) {
  if (pool.kind(r) != SKind::Numeral || pool.text(r).size() > 18) failAt(pool, r, "expected a numeral");
  return std::stoul(std::string(pool.text(r)));
}

// The current stream starts out null so that the first open() has nothing to flush.
OutputChannel::OutputChannel(std::ostream& standardOutput, std::ostream& standardError, std::string name)
    : standardOutput(standardOutput), standardError(standardError), current(nullptr) {
  open(name);
}

// The new file is opened before the old stream is given up, so on failure the channel goes on
// writing where it did. Files are opened for appending, which keeps their earlier content.
bool OutputChannel::open(const std::string& name) {
  std::unique_ptr<std::ofstream> opened;
  if (name != "stdout" && name != "stderr") {
    opened = std::make_unique<std::ofstream>(name, std::ios::app);
    if (!*opened) return false;
  }
  // This has to come before `file` is replaced: the current stream may be the very file that the
  // assignment destroys.
  if (current) current->flush();
  file = std::move(opened);
  current = file ? file.get() : name == "stderr" ? &standardError : &standardOutput;
  channelName = name;
  return true;
}

struct Options::Entry {
  const char* name;
  Kind kind;
  Value byDefault;
  // Null for Accepted options. The setter returns false when the value cannot
  // be used (a channel whose file does not open).
  bool (*set)(Options&, const Value&);
  Value (*get)(const Options&);
};

const std::vector<Options::Entry>& Options::table() {
  // The table is built once, on first use, so pointers into it from find() stay valid. Most
  // setters use the comma operator: they assign, then return true. The lambdas capture nothing,
  // which lets them convert to the plain function pointers of Entry.
  static const std::vector<Entry> entries = {
      {":print-success", Kind::Flag, flag(false),
       [](Options& o, const Value& v) { return o.printSuccessOn = v.flag, true; },
       [](const Options& o) { return flag(o.printSuccessOn); }},
      {":produce-models", Kind::Flag, flag(false), [](Options& o, const Value& v) { return o.models = v.flag, true; },
       [](const Options& o) { return flag(o.models); }},
      {":produce-unsat-cores", Kind::Flag, flag(false),
       [](Options& o, const Value& v) { return o.unsatCores = v.flag, true; },
       [](const Options& o) { return flag(o.unsatCores); }},
      {":produce-unsat-assumptions", Kind::Flag, flag(false),
       [](Options& o, const Value& v) { return o.unsatAssumptions = v.flag, true; },
       [](const Options& o) { return flag(o.unsatAssumptions); }},
      {":produce-assignments", Kind::Flag, flag(false),
       [](Options& o, const Value& v) { return o.assignments = v.flag, true; },
       [](const Options& o) { return flag(o.assignments); }},
      {":global-declarations", Kind::Flag, flag(false),
       [](Options& o, const Value& v) { return o.globalDeclarationsOn = v.flag, true; },
       [](const Options& o) { return flag(o.globalDeclarationsOn); }},
      {":random-seed", Kind::Numeral, numeral(0),
       [](Options& o, const Value& v) {
         // The seed is stored before the callback runs. The callback is optional, and it is called
         // on every set, even when the number is the same as before.
         o.seed = v.numeral;
         if (o.seedChanged) o.seedChanged(o.seed);
         return true;
       },
       [](const Options& o) { return numeral(o.seed); }},
      {":verbosity", Kind::Numeral, numeral(0),
       [](Options& o, const Value& v) { return o.verbosityLevel = v.numeral, true; },
       [](const Options& o) { return numeral(o.verbosityLevel); }},
      {":regular-output-channel", Kind::Channel, text("stdout"),
       [](Options& o, const Value& v) { return o.regularChannel.open(v.text); },
       [](const Options& o) { return text(o.regularChannel.name()); }},
      {":diagnostic-output-channel", Kind::Channel, text("stderr"),
       [](Options& o, const Value& v) { return o.diagnosticChannel.open(v.text); },
       [](const Options& o) { return text(o.diagnosticChannel.name()); }},
      // How several objectives combine: lex (lexicographic) or box
      // (independent), as z3 names them.
      {":opt.priority", Kind::Word, text("lex"),
       [](Options& o, const Value& v) {
         // Refusing the word here leaves the old priority in place and makes set() report an
         // unsupported value.
         if (v.text != "lex" && v.text != "box") return false;
         o.priority = v.text;
         return true;
       },
       [](const Options& o) { return text(o.priority); }},
      // Every session is incremental and may be interactive.
      {":incremental", Kind::Accepted, Value(), nullptr, nullptr},
      {":interactive-mode", Kind::Accepted, Value(), nullptr, nullptr},
  };
  return entries;
}

// Names are compared with their leading colon, so a key has to carry it too.
const Options::Entry* Options::find(const std::string& key) {
  for (const Entry& e : table())
    if (key == e.name) return &e;
  return nullptr;
}

// Accepted options are listed as well, although get() has no value for them.
std::vector<std::string> Options::names() {
  std::vector<std::string> all;
  for (const Entry& e : table()) all.push_back(e.name);
  return all;
}

Options::Options(std::ostream& standardOutput, std::ostream& standardError)
    : regularChannel(standardOutput, standardError, "stdout"),
      diagnosticChannel(standardOutput, standardError, "stderr") {}

bool Options::set(const std::string& key, const SExprPool& pool, SRef at, std::optional<SRef> value) {
  const Entry* e = find(key);
  if (!e) return false;
  Value v;
  switch (e->kind) {
    case Kind::Flag:
      if (!value) failAt(pool, at, key + " expects true or false");
      if (pool.isSymbol(*value, "true"))
        v.flag = true;
      else if (!pool.isSymbol(*value, "false"))
        failAt(pool, *value, "expected true or false");
      break;
    case Kind::Numeral:
      if (!value) failAt(pool, at, key + " expects a numeral");
      v.numeral = readNumeral(pool, *value);
      break;
    case Kind::Channel:
      if (!value || pool.kind(*value) != SKind::String) failAt(pool, at, key + " expects a string");
      v.text = std::string(pool.text(*value));
      break;
    case Kind::Word:
      if (!value || !pool.isSymbol(*value)) failAt(pool, at, key + " expects a symbol");
      v.text = std::string(pool.text(*value));
      break;
    case Kind::Accepted:
      return true;
  }
  if (!e->set(*this, v)) {
    if (e->kind == Kind::Word) failAt(pool, *value, "unsupported value " + v.text + " of " + key);
    failAt(pool, *value, "cannot open " + v.text + " for writing");
  }
  return true;
}

// Nothing is returned both for an unknown key and for an Accepted option, whose getter is null. A
// channel name gets its quotes back, so stdout is answered as "stdout".
std::optional<std::string> Options::get(const std::string& key) const {
  const Entry* e = find(key);
  if (!e || !e->get) return std::nullopt;
  const Value v = e->get(*this);
  switch (e->kind) {
    case Kind::Flag:
      return std::string(v.flag ? "true" : "false");
    case Kind::Numeral:
      return std::to_string(v.numeral);
    case Kind::Channel:
      return '"' + v.text + '"';
    case Kind::Word:
      return v.text;
    case Kind::Accepted:
      break;
  }
  return std::nullopt;
}

// Defaults go through the same setters as user values, so their side effects happen too:
// seedChanged is called with 0, and a channel that writes to a file is flushed and returns to its
// standard stream. Options without a setter have nothing to restore.
void Options::reset() {
  for (const Entry& e : table())
    if (e.set) e.set(*this, e.byDefault);
}
