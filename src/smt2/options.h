// The SMT-LIB 2 options of hylra-smt2 and the two output channels. One table
// (options.cpp) lists every option the interpreter knows with its default, its
// setter and its getter; set-option, get-option and the reset that (reset)
// performs all go through it, so an option cannot be settable but forgotten by
// the reset, or the other way round. The channels are opened here: the
// regular one carries the responses, the diagnostic one everything else the
// interpreter has to say (a contradicted :status, the reports asked for by
// :verbosity).
#pragma once

#include <fstream>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "smt2reader/sexpr.h"

// A numeral of at most 18 digits, as push, pop and the numeric options take;
// throws Smt2Error at r for anything else.
unsigned long readNumeral(const SExprPool& pool, SRef r);

// Where a channel writes: "stdout", "stderr" or a file, opened for appending.
class OutputChannel {
public:
  OutputChannel(std::ostream& standardOutput, std::ostream& standardError, std::string name);

  // Switches to `name`; false, with the channel unchanged, when the file
  // cannot be opened. What was written before is flushed first.
  bool open(const std::string& name);
  std::ostream& stream() const { return *current; }
  const std::string& name() const { return channelName; }

private:
  std::ostream& standardOutput;
  std::ostream& standardError;
  std::unique_ptr<std::ofstream> file;  // the open file, when the channel names one
  std::ostream* current;
  std::string channelName;
};

class Options {
public:
  // "stdout" and "stderr" mean these streams.
  Options(std::ostream& standardOutput, std::ostream& standardError);
  Options(const Options&) = delete;
  Options& operator=(const Options&) = delete;

  // Sets option `key` (":print-success") from `value` (none when the command
  // gave none). Throws Smt2Error at `at` (the command) when the value is
  // missing or of the wrong kind, at the value when it cannot be used. False
  // for an option hylra-smt2 does not know, to be answered "unsupported".
  bool set(const std::string& key, const SExprPool& pool, SRef at, std::optional<SRef> value);
  // The value of `key` as SMT-LIB text (true, 7, "stdout"); none for an
  // option whose value is not kept (known or not).
  std::optional<std::string> get(const std::string& key) const;
  // Every option back to its default (the channels too).
  void reset();
  // The options of the table, in its order.
  static std::vector<std::string> names();

  // Called with the new seed whenever :random-seed is set or reset.
  void onRandomSeed(std::function<void(unsigned long)> hook) { seedChanged = std::move(hook); }

  bool printSuccess() const { return printSuccessOn; }
  bool produceUnsatCores() const { return unsatCores; }
  bool produceUnsatAssumptions() const { return unsatAssumptions; }
  bool globalDeclarations() const { return globalDeclarationsOn; }
  unsigned long randomSeed() const { return seed; }
  unsigned long verbosity() const { return verbosityLevel; }
  // :opt.priority, "lex" or "box".
  const std::string& objectivePriority() const { return priority; }
  std::ostream& regular() const { return regularChannel.stream(); }
  std::ostream& diagnostic() const { return diagnosticChannel.stream(); }

private:
  struct Entry;
  static const std::vector<Entry>& table();
  static const Entry* find(const std::string& key);

  bool printSuccessOn = false;
  bool models = false;  // models are always available; the value is only kept
  bool unsatCores = false;
  bool unsatAssumptions = false;
  bool assignments = false;  // kept, like models
  bool globalDeclarationsOn = false;
  unsigned long seed = 0;
  unsigned long verbosityLevel = 0;
  std::string priority = "lex";
  OutputChannel regularChannel;
  OutputChannel diagnosticChannel;
  std::function<void(unsigned long)> seedChanged;
};
