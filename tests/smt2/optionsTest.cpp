// Tests of the option table: every option set, read back and reset to its
// default through the one table; refused values with their positions; the
// output channels really switching streams; the seed hook.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "smt2/options.h"
#include "smt2reader/smt2Error.h"

namespace {

// One (set-option ...) command read into a pool.
struct Command {
  SExprPool pool;
  SRef root = 0;

  // The scanner and reader last only as long as this constructor; what the accessors read later
  // comes from the pool through root.
  explicit Command(const std::string& text) {
    Smt2Scanner scanner(text);
    SExprReader reader(scanner);
    EXPECT_TRUE(reader.read(pool, root)) << text;
  }
  // Child 0 is the command word, so the option's name is child 1.
  std::string key() const { return std::string(pool.text(pool.child(root, 1))); }
  // Two children mean that no value was written, as in (set-option :incremental). A list such as
  // (a b) is a single child, so it still counts as one value.
  std::optional<SRef> value() const {
    return pool.size(root) == 3 ? std::optional<SRef>(pool.child(root, 2)) : std::nullopt;
  }
};

// False means the table has no such option, while a refused value throws Smt2Error. The root goes
// along with the value so that an error can point at the whole command when the value is absent.
// The pool dies on return, so an SRef into it is good only during the call.
bool set(Options& options, const std::string& text) {
  Command c(text);
  return options.set(c.key(), c.pool, c.root, c.value());
}

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A file name in the temporary folder, removed at the end of the test.
struct TempFile {
  std::string path;
  // mkstemp overwrites the X's in place, so the template must be a writable array. It also creates
  // the file, empty, and only its path is needed afterwards.
  TempFile() {
    char name[] = "/tmp/hylra-options-XXXXXX";
    const int fd = mkstemp(name);
    EXPECT_GE(fd, 0);
    close(fd);
    path = name;
  }
  // Tests declare the TempFile before their Options, so the Options, and a stream it may still
  // hold on the path, is destroyed first.
  ~TempFile() { std::remove(path.c_str()); }
};

TEST(Smt2Options, EveryOptionSetsReadsBackAndResets) {
  TempFile file;
  struct Case {
    const char* name;
    std::string value;                     // as written in set-option
    std::string read;                      // get-option after it
    std::optional<std::string> byDefault;  // get-option after the reset; none: not kept
  };
  const std::vector<Case> cases = {
      {":print-success", "true", "true", "false"},
      {":produce-models", "true", "true", "false"},
      {":produce-unsat-cores", "true", "true", "false"},
      {":produce-unsat-assumptions", "true", "true", "false"},
      {":produce-assignments", "true", "true", "false"},
      {":global-declarations", "true", "true", "false"},
      {":random-seed", "42", "42", "0"},
      {":verbosity", "3", "3", "0"},
      {":regular-output-channel", "\"" + file.path + "\"", "\"" + file.path + "\"", "\"stdout\""},
      {":diagnostic-output-channel", "\"stdout\"", "\"stdout\"", "\"stderr\""},
      {":opt.priority", "box", "box", "lex"},
      {":incremental", "true", "", std::nullopt},
      {":interactive-mode", "false", "", std::nullopt},
  };
  // The test covers the table, no more and no less.
  std::set<std::string> tested, listed;
  // Comparing sets ignores order and shows a difference either way: an option added to the table
  // without a case here fails, and so does a case for an option that is gone.
  for (const Case& c : cases) tested.insert(c.name);
  for (const std::string& n : Options::names()) listed.insert(n);
  EXPECT_EQ(tested, listed);

  std::ostringstream out, err;
  Options options(out, err);
  // No option is reset inside the loop, so every one is away from its default when the single
  // reset comes.
  for (const Case& c : cases) {
    EXPECT_EQ(options.get(c.name), c.byDefault) << c.name << " before any set";
    EXPECT_TRUE(set(options, std::string("(set-option ") + c.name + " " + c.value + ")")) << c.name;
    // An option without a default is accepted but must still read back as none, so its read field
    // plays no part.
    EXPECT_EQ(options.get(c.name), c.byDefault ? std::optional<std::string>(c.read) : std::nullopt) << c.name;
  }
  options.reset();
  for (const Case& c : cases) EXPECT_EQ(options.get(c.name), c.byDefault) << c.name << " after the reset";
  EXPECT_FALSE(options.printSuccess());
  EXPECT_FALSE(options.produceUnsatCores());
  EXPECT_FALSE(options.globalDeclarations());
  EXPECT_EQ(options.randomSeed(), 0u);
  // Addresses are compared because get only shows a channel's name; the reset must bring back the
  // very streams given to the constructor.
  EXPECT_EQ(&options.regular(), &out);
  EXPECT_EQ(&options.diagnostic(), &err);
}

TEST(Smt2Options, UnknownAndIgnoredOptions) {
  std::ostringstream out, err;
  Options options(out, err);
  EXPECT_FALSE(set(options, "(set-option :no-such-option 3)"));
  EXPECT_EQ(options.get(":no-such-option"), std::nullopt);
  // Accepted with any value or none, and nothing kept.
  EXPECT_TRUE(set(options, "(set-option :incremental)"));
  EXPECT_TRUE(set(options, "(set-option :interactive-mode (a b))"));
  EXPECT_EQ(options.get(":incremental"), std::nullopt);
}

TEST(Smt2Options, RefusedValuesLeaveTheOptionAsItWas) {
  struct Case {
    const char* command;
    const char* message;
    unsigned column;  // of the command, or of the value when that is what is wrong
  };
  // Columns count from 1. In (set-option :print-success 1) the name starts at column 13 and takes
  // 14 characters, so the value is at 28.
  const std::vector<Case> cases = {
      {"(set-option :print-success)", ":print-success expects true or false", 1},
      {"(set-option :print-success 1)", "expected true or false", 28},
      {"(set-option :random-seed)", ":random-seed expects a numeral", 1},
      {"(set-option :random-seed x)", "expected a numeral", 26},
      {"(set-option :random-seed 1.5)", "expected a numeral", 26},
      {"(set-option :random-seed 1234567890123456789)", "expected a numeral", 26},
      {"(set-option :verbosity true)", "expected a numeral", 24},
      {"(set-option :regular-output-channel stdout)", ":regular-output-channel expects a string", 1},
      {"(set-option :diagnostic-output-channel)", ":diagnostic-output-channel expects a string", 1},
      {"(set-option :regular-output-channel \"/nonexistent/folder/file\")",
       "cannot open /nonexistent/folder/file for writing", 37},
      {"(set-option :diagnostic-output-channel \"/nonexistent/folder/file\")",
       "cannot open /nonexistent/folder/file for writing", 40},
      {"(set-option :opt.priority pareto)", "unsupported value pareto of :opt.priority", 27},
      {"(set-option :opt.priority \"box\")", ":opt.priority expects a symbol", 1},
  };
  // One Options object takes all the refused commands in turn, so a change left by any of them is
  // still there for the checks after the loop.
  std::ostringstream out, err;
  Options options(out, err);
  for (const Case& c : cases) {
    try {
      set(options, c.command);
      // Reached whenever nothing is thrown, so a plain false from set counts as a failure too.
      ADD_FAILURE() << c.command << " was accepted";
    } catch (const Smt2Error& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.command;
      EXPECT_EQ(e.line(), 1u) << c.command;
      EXPECT_EQ(e.column(), c.column) << c.command;
    }
  }
  // A newly made Options supplies the expected defaults, which saves repeating them here.
  for (const std::string& name : Options::names()) {
    Options fresh(out, err);
    EXPECT_EQ(options.get(name), fresh.get(name)) << name;
  }
  EXPECT_EQ(&options.regular(), &out);
  EXPECT_EQ(&options.diagnostic(), &err);
}

TEST(Smt2Options, ChannelsSwitchStreams) {
  TempFile file;
  std::ostringstream out, err;
  Options options(out, err);
  options.regular() << "r1 ";
  options.diagnostic() << "d1 ";
  // The channel names stand for the two streams given to the constructor, not those of the
  // process: "stderr" sends r2 to err, and "stdout" later sends d3 to out, behind r1.
  ASSERT_TRUE(set(options, "(set-option :regular-output-channel \"stderr\")"));
  ASSERT_TRUE(set(options, "(set-option :diagnostic-output-channel \"" + file.path + "\")"));
  options.regular() << "r2 ";
  options.diagnostic() << "d2 ";
  ASSERT_TRUE(set(options, "(set-option :diagnostic-output-channel \"stdout\")"));
  options.diagnostic() << "d3 ";
  EXPECT_EQ(out.str(), "r1 d3 ");
  EXPECT_EQ(err.str(), "d1 r2 ");
  // The file was flushed and closed when the channel moved on.
  EXPECT_EQ(readFile(file.path), "d2 ");
  // A file is appended to, not truncated.
  ASSERT_TRUE(set(options, "(set-option :regular-output-channel \"" + file.path + "\")"));
  // Nothing flushes r3 here, so it is in the file below only if the reset flushes or closes the
  // stream.
  options.regular() << "r3";
  options.reset();
  EXPECT_EQ(readFile(file.path), "d2 r3");
}

TEST(Smt2Options, SeedHookSeesEveryChange) {
  std::ostringstream out, err;
  Options options(out, err);
  std::vector<unsigned long> seen;
  // The hook is installed after construction and is not called for the seed already in force, so
  // the list starts with 7 and not with 0.
  options.onRandomSeed([&](unsigned long s) { seen.push_back(s); });
  set(options, "(set-option :random-seed 7)");
  set(options, "(set-option :verbosity 2)");
  set(options, "(set-option :random-seed 123456789012)");
  options.reset();
  // The verbosity change adds no entry, and the reset reports the default 0. The middle seed needs
  // more than 32 bits, so it would arrive changed if it passed through a narrower type.
  EXPECT_EQ(seen, (std::vector<unsigned long>{7, 123456789012ul, 0}));
}

}  // namespace
