/*
 * Checks how a Status carries a failure from where it arose to the message shown. One is built as
 * a system error, damage or invalid input, picks up a step and a file on its way, and is read back
 * field by field or as text. System error words are compared literally, in glibc's spelling.
 */
#include "base/status.h"

#include <cerrno>

#include <gtest/gtest.h>

namespace {

using base::Status;

TEST(StatusTest, SuccessIsEmptyAndErrnoZeroIsSuccess) {
  EXPECT_TRUE(Status().IsOk());
  // Error number 0 outweighs the step and file given with it, so a call's result can be wrapped
  // without testing it first.
  EXPECT_TRUE(Status::System(0, "write", "a").IsOk());
  EXPECT_EQ(Status().ToString(), "OK");
  EXPECT_EQ(Status().Errno(), 0);
  EXPECT_EQ(Status().File(), "");
}

TEST(StatusTest, ContextIsAddedOnlyWhereStillMissing) {
  Status status = Status::System(ENOSPC, "write");
  // Both change the status in place: the file was empty and is filled, the step was already set
  // and stays.
  status.InFile("/data/CODEX.IDX").AtStep("rename");
  EXPECT_EQ(status.Step(), "write");  // the innermost step wins
  EXPECT_EQ(status.File(), "/data/CODEX.IDX");
  status.InFile("elsewhere");
  EXPECT_EQ(status.File(), "/data/CODEX.IDX");
  EXPECT_EQ(status.ToString(), "write /data/CODEX.IDX: No space left on device");
}

// Missing parts leave no stray separators: EIO with neither step nor file gives the error's words
// alone.
TEST(StatusTest, PlainFormsOfEachKind) {
  struct Case {
    Status Value;
    Status::Kind Kind;
    const char* Text;
  } cases[] = {
      {Status::System(EACCES, "open", "STOCKDAT.DTA"), Status::Kind::kSystem, "open STOCKDAT.DTA: Permission denied"},
      {Status::System(EIO), Status::Kind::kSystem, "Input/output error"},
      {Status::Damaged("the record length is 0", "STOCKDAT.DTA"), Status::Kind::kDamaged,
       "STOCKDAT.DTA: the record length is 0"},
      {Status::Invalid("line 3: the price is not a number"), Status::Kind::kInvalid,
       "line 3: the price is not a number"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(c.Value.IsOk()) << c.Text;
    EXPECT_EQ(c.Value.KindOf(), c.Kind) << c.Text;
    EXPECT_EQ(c.Value.ToString(), c.Text);
  }
}

// Describe: the words after "cannot write FILE: ", never the "Success" an
// error number 0 would give.
TEST(StatusTest, DescribeSaysEachKindInItsOwnWords) {
  // Step and file are left out of the words, and an empty reason falls back to a phrase for its
  // kind.
  struct Case {
    Status Value;
    const char* Words;
  } cases[] = {
      {Status::System(ENOSPC, "write", "CODEX.IDX"), "No space left on device"},
      {Status::Damaged("the record length is 0", "STOCKDAT.DTA"), "the record length is 0"},
      {Status::Invalid("a name the journal cannot hold"), "a name the journal cannot hold"},
      {Status::Damaged(""), "the contents are damaged"},
      {Status::Invalid(""), "invalid input"},
      {Status(), "no error"},
  };
  for (const Case& c : cases) EXPECT_EQ(base::Describe(c.Value), c.Words);
}

TEST(StatusTest, CopiesAreIndependent) {
  Status first = Status::Damaged("a loop in the chain");
  Status second = first;
  second.InFile("c.img");
  EXPECT_EQ(first.File(), "");
  EXPECT_EQ(second.File(), "c.img");
  // Were the two sharing state, clearing first would turn second into a success and lose its
  // failure.
  first = Status();
  EXPECT_TRUE(first.IsOk());
  EXPECT_FALSE(second.IsOk());
}

TEST(StatusTest, NoRoomIsAFullDiskAQuotaOrAFileTooLarge) {
  EXPECT_TRUE(base::IsNoRoom(ENOSPC));
  EXPECT_TRUE(base::IsNoRoom(EFBIG));
#ifdef EDQUOT
  // EDQUOT is not among the error numbers standard C++ promises, hence the guard.
  EXPECT_TRUE(base::IsNoRoom(EDQUOT));
#endif
  for (const int other : {0, ENOENT, EACCES, EIO, EROFS}) EXPECT_FALSE(base::IsNoRoom(other)) << other;
}

// WithStep: the same failure said as the step its caller names, its kind
// and cause kept; success stays success.
TEST(StatusTest, WithStepKeepsTheCauseAndNamesTheCallersStep) {
  // Unlike InFile and AtStep, WithStep replaces context already there: open /x/codex.idx becomes
  // create db/codex.idx, still with EISDIR. Kinds without an error number keep Errno at 0.
  struct Case {
    Status Cause;
    Status::Kind Kind;
    int Error;
    const char* Words;
  } cases[] = {
      {Status::System(EISDIR, "open", "/x/codex.idx"), Status::Kind::kSystem, EISDIR, "Is a directory"},
      {Status::Damaged("a loop in the chain", "c.img"), Status::Kind::kDamaged, 0, "a loop in the chain"},
      {Status::Invalid("a name the journal cannot hold"), Status::Kind::kInvalid, 0, "a name the journal cannot hold"},
  };
  for (const Case& c : cases) {
    const Status said = base::WithStep(c.Cause, "create", "db/codex.idx");
    EXPECT_EQ(said.KindOf(), c.Kind);
    EXPECT_EQ(said.Errno(), c.Error);
    EXPECT_EQ(said.Step(), "create");
    EXPECT_EQ(said.File(), "db/codex.idx");
    EXPECT_EQ(base::Describe(said), c.Words);
  }
  EXPECT_TRUE(base::WithStep(Status(), "create", "db/codex.idx").IsOk());
}

}  // namespace
