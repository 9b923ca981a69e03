// Every benchmark of the collection marked accepted parses with exit status
// 0 and nothing on standard error.
#include <gtest/gtest.h>

#include <string>

#include "helpers/readerTestSupport.h"

namespace {

TEST(Corpus, AcceptedBenchmarksParseCleanly) {
  const std::vector<std::string> paths = testsupport::acceptedBenchmarks(HYLRA_BENCHMARKS);
  ASSERT_FALSE(paths.empty()) << "no accepted benchmarks listed under " << HYLRA_BENCHMARKS;
  for (const std::string& path : paths) {
    const testsupport::RunResult r = testsupport::run(HYLRA_PARSE, {std::string(HYLRA_BENCHMARKS) + "/" + path});
    EXPECT_EQ(r.status, 0) << path << ": " << r.err;
    EXPECT_EQ(r.err, "") << path;
  }
}

}  // namespace
