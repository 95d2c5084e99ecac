// The metadata file beside a recording: its checksum against the FIPS 180-2 examples, its text written
// and read back, the local start it gives against the data file's title line, and what it refuses.
#include "files/recording_metadata.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <ctime>
#include <string>

#include "core/status.h"
#include "files/sha256.h"
#include "test_files_util.h"

namespace {

using test_files::ReadText;
using test_files::WriteText;

// Runs with the process's time zone set to `zone` (a POSIX TZ text), put back afterwards.
class InZone {
 public:
  // Sets TZ for the process and has the C library take it up, so local times computed until the
  // object is destroyed follow `zone`. The setting is process-wide, so two of these must not
  // overlap in different threads.
  explicit InZone(const char* zone) {
    const char* old = std::getenv("TZ");
    // Unset and empty are different states of TZ, so the flag, not an empty `old_`, tells the
    // destructor which one to restore.
    hadOld_ = old != nullptr;
    // Copied before setenv, because the pointer getenv returned may no longer hold the old value
    // once the variable is changed.
    if (hadOld_) old_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  // Being a destructor, this also runs when a failed ASSERT leaves the test early, so the zone
  // does not leak into the tests that follow.
  ~InZone() {
    if (hadOld_) {
      setenv("TZ", old_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  bool hadOld_ = false;
  std::string old_;
};

// 2004-03-03T13:05:09Z.
constexpr std::time_t kStart = 1078319109;

TEST(Sha256, GivesTheDigestsOfTheStandardExamples) {
  // The lengths matter for the padding. 56 bytes plus the end marker and the 8-byte length make
  // 65, one more than a 64-byte block, so a second block is needed. A million bytes fill 15625
  // blocks exactly, and the padding gets a block of its own.
  const struct {
    std::string message;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) {
    // Cut to 60 characters so that a failure does not print the million letters.
    SCOPED_TRACE(c.message.substr(0, 60));
    EXPECT_EQ(Sha256::Of(c.message), c.digest);
    // Fed in uneven pieces, across block boundaries, the digest is the same.
    Sha256 pieces;
    // The piece sizes run 1, 4, 13, 40, 24, 73 and so on. The formula keeps them between 1 and 97:
    // never 0, which would stop the loop from advancing, and sometimes more than one 64-byte
    // block.
    std::size_t at = 0, step = 1;
    while (at < c.message.size()) {
      // The last piece is clipped to what is left: the 56-byte message is fed as 1, 4, 13 and 38
      // bytes. The empty message gets no Update call at all.
      const std::size_t take = std::min(step, c.message.size() - at);
      pieces.Update(c.message.data() + at, take);
      at += take;
      step = step * 3 % 97 + 1;
    }
    EXPECT_EQ(pieces.HexDigest(), c.digest);
  }
}

TEST(RecordingMetadata, LiesBesideTheDataFileWithItsOwnExtension) {
  // Only the last extension of the file name is replaced. The dot in the directory `v1.2` does not
  // count, so `run` there gets `.meta` appended, and `run.2024.dat` keeps its `.2024`.
  const struct {
    const char* data;
    const char* metadata;
  } cases[] = {
      {"/data/cruise/run.dat", "/data/cruise/run.meta"}, {"Marsolt.tmp", "Marsolt.meta"},   {"run", "run.meta"},
      {"/data/v1.2/run", "/data/v1.2/run.meta"},         {"run.2024.dat", "run.2024.meta"},
  };
  for (const auto& c : cases) EXPECT_EQ(RecordingMetadata::PathFor(c.data), c.metadata) << c.data;
}

TEST(RecordingMetadata, AtStartKnowsTheZoneTheComputerAndTheConfiguration) {
  // In a POSIX TZ text the sign counts west of Greenwich, so `CET-1` is one hour ahead of UTC. The
  // rules put summer time between the last Sundays of March and October. The zone must be set
  // before AtStart is called.
  InZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
  const std::string config = test_files::SamplePath("quorl_v2.dev").string();
  RecordingMetadata metadata;
  ASSERT_EQ(RecordingMetadata::AtStart(kStart, "9.9", "COM1", config, &metadata), SUCCESS);
  EXPECT_EQ(metadata.StartUtc(), "2004-03-03T13:05:09Z");
  EXPECT_EQ(metadata.utcOffsetMinutes, 60);
  EXPECT_EQ(metadata.timeZone, "CET");
  EXPECT_EQ(metadata.StartLocal(), "2004-03-03T14:05:09");
  // The title line of a data file opened at that moment says the same local date and time.
  EXPECT_EQ(metadata.TitleDate(), "03-03-2004");
  EXPECT_EQ(metadata.TitleTime(), "14:05:09");
  EXPECT_EQ(metadata.version, "9.9");
  EXPECT_EQ(metadata.port, "COM1");
  EXPECT_EQ(metadata.configuration, "quorl_v2.dev");
  // The checksum covers the content of the configuration file, while `configuration` holds its
  // name without the directory.
  EXPECT_EQ(metadata.configurationSha256, Sha256::Of(ReadText(config)));
  // The name depends on the machine running the test, so it can only be required to be there.
  EXPECT_FALSE(metadata.computer.empty());

  // Summer time: the offset of that day.
  ASSERT_EQ(RecordingMetadata::AtStart(kStart + 120L * 86400, "9.9", "COM1", config, &metadata), SUCCESS);
  // 120 days after 3 March 2004 is 1 July, so the offset must come from the start time passed in,
  // not from the zone's standard time or the day the test runs.
  EXPECT_EQ(metadata.utcOffsetMinutes, 120);
  EXPECT_EQ(metadata.timeZone, "CEST");

  // A configuration that cannot be read leaves no checksum and says so.
  EXPECT_EQ(RecordingMetadata::AtStart(kStart, "9.9", "COM1", "/nonexistent/x.dev", &metadata), ERR_CANT_OPEN_FILE);
  // The same object still held the checksum of the calls before, so AtStart has to clear it on
  // failure; otherwise the old digest would stand beside the new name.
  EXPECT_EQ(metadata.configurationSha256, "");
  EXPECT_EQ(metadata.configuration, "x.dev");
}

TEST(RecordingMetadata, WritesItsTextAndReadsItBack) {
  test_files::ScratchDir scratch("meta-");
  RecordingMetadata written;
  written.startUtc = kStart;
  // The minus sign covers hours and minutes together: -210 minutes, which takes 13:05:09 UTC back
  // to 09:35:09 local time.
  written.utcOffsetMinutes = -(3 * 60 + 30);
  written.timeZone = "NST";
  written.version = "0.1";
  written.computer = "shipbox";
  written.port = "/dev/tty\nUSB0";  // a line break in a value cannot split the file's lines
  written.configuration = "quorl_v2.dev";
  // Any digest will do: Write puts down the field as it stands and does not compute it from the
  // configuration named above.
  written.configurationSha256 = Sha256::Of("x");
  const std::string path = (scratch.path() / "run.meta").string();
  ASSERT_EQ(written.Write(path), SUCCESS);
  // The whole text is compared, which fixes the order of the keys and the spacing. `start_local`
  // is derived from the UTC start and the offset, and `program` comes from the object's default,
  // as the test sets neither.
  EXPECT_EQ(ReadText(path),
            "# Marsolt recording metadata: the start of the recording beside it, in UTC\n"
            "marsolt_recording_metadata = 1\n"
            "start_utc = 2004-03-03T13:05:09Z\n"
            "start_local = 2004-03-03T09:35:09\n"
            "utc_offset = -03:30\n"
            "time_zone = NST\n"
            "program = Marsolt\n"
            "version = 0.1\n"
            "computer = shipbox\n"
            "port = /dev/tty?USB0\n"
            "configuration = quorl_v2.dev\n"
            "configuration_sha256 = " +
                Sha256::Of("x") + "\n");
  // A fresh object, so that the values checked below can only come from the file or the defaults.
  RecordingMetadata read;
  ASSERT_EQ(read.Read(path), SUCCESS);
  EXPECT_EQ(read.startUtc, written.startUtc);
  EXPECT_EQ(read.utcOffsetMinutes, written.utcOffsetMinutes);
  EXPECT_EQ(read.timeZone, "NST");
  EXPECT_EQ(read.program, "Marsolt");
  EXPECT_EQ(read.version, "0.1");
  EXPECT_EQ(read.computer, "shipbox");
  EXPECT_EQ(read.port, "/dev/tty?USB0");
  EXPECT_EQ(read.configuration, "quorl_v2.dev");
  EXPECT_EQ(read.configurationSha256, written.configurationSha256);
  // What was read gives the same text again. This holds although the port changed on the way,
  // because its line break was already replaced in the file.
  EXPECT_EQ(read.Text(), ReadText(path));

  EXPECT_EQ(read.Read((scratch.path() / "missing.meta").string()), ERR_CANT_OPEN_FILE);
  // An output that cannot be created is told, with its reason.
  int error = 0;
  EXPECT_EQ(written.Write((scratch.path() / "no" / "such" / "run.meta").string(), OutputMode::Replace, &error),
            ERR_CANT_OPEN_FILE);
  // Write does not create the missing directories, and the reason arrives as an errno value.
  EXPECT_EQ(error, ENOENT);
}

TEST(RecordingMetadata, ReadsWhatItNeedsAndRefusesTheRest) {
  // The smallest text that is accepted: the format number, the UTC start and the offset. Cases
  // below that leave one of them out are refused.
  const std::string good = "marsolt_recording_metadata = 1\nstart_utc = 2004-03-03T13:05:09Z\nutc_offset = +01:00\n";
  const struct {
    std::string text;
    int status;
  } cases[] = {
      {good, SUCCESS},
      {"# a comment\n\n" + good + "later_key = kept for later versions\n", SUCCESS},
      {"  start_utc=2004-03-03T13:05:09Z  \nutc_offset=+01:00\r\nmarsolt_recording_metadata=1\n", SUCCESS},
      {good + "start_local = 2004-03-03T14:05:09\n", SUCCESS},
      {good + "start_local = 2004-03-03T13:05:09\n", ERR_UNRECOGNIZED_DATA},  // disagrees with UTC and offset
      {"marsolt_recording_metadata = 2\nstart_utc = 2004-03-03T13:05:09Z\nutc_offset = +01:00\n",
       ERR_UNRECOGNIZED_DATA},
      {"start_utc = 2004-03-03T13:05:09Z\nutc_offset = +01:00\n", ERR_UNRECOGNIZED_DATA},
      {"marsolt_recording_metadata = 1\nutc_offset = +01:00\n", ERR_UNRECOGNIZED_DATA},
      {"marsolt_recording_metadata = 1\nstart_utc = 2004-03-03T13:05:09Z\n", ERR_UNRECOGNIZED_DATA},
      {"marsolt_recording_metadata = 1\nstart_utc = 2004-03-03T13:05:09\nutc_offset = +01:00\n",
       ERR_UNRECOGNIZED_DATA},  // no zone on the UTC time
      {"marsolt_recording_metadata = 1\nstart_utc = 2004-02-30T13:05:09Z\nutc_offset = +01:00\n",
       ERR_UNRECOGNIZED_DATA},
      {"marsolt_recording_metadata = 1\nstart_utc = 2004-03-03T13:05:09Z\nutc_offset = +1:00\n", ERR_UNRECOGNIZED_DATA},
      {"marsolt_recording_metadata = 1\nstart_utc = 2004-03-03T13:05:09Z\nutc_offset = +15:00\n",
       ERR_UNRECOGNIZED_DATA},
      {good + "a line without an equals sign\n", ERR_UNRECOGNIZED_DATA},
      {"Marsolt ver 5.0a\t03-03-2004\t14:05:09\n", ERR_UNRECOGNIZED_DATA},  // a data file is not one
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    RecordingMetadata metadata;
    // A marker for the failing cases: Parse must leave the object as it was, even when the bad
    // line comes after good ones, so values cannot be stored as they are read.
    metadata.version = "untouched";
    EXPECT_EQ(metadata.Parse(c.text), c.status);
    if (c.status == SUCCESS) {
      EXPECT_EQ(metadata.StartUtc(), "2004-03-03T13:05:09Z");
      EXPECT_EQ(metadata.utcOffsetMinutes, 60);
    } else {
      EXPECT_EQ(metadata.version, "untouched");
    }
  }
}

TEST(RecordingMetadata, UtcOffsetsAreSignedHoursAndMinutes) {
  // The form is strict: a sign, two digits, a colon, two digits and nothing after. Minutes stop at
  // 59 and +14:00 is the highest offset taken, so +14:01 is refused.
  const struct {
    const char* text;
    bool good;
    int minutes;
  } cases[] = {{"+00:00", true, 0},   {"-00:00", true, 0},    {"+05:45", true, 345}, {"-03:30", true, -210},
               {"+14:00", true, 840}, {"-12:00", true, -720}, {"+14:01", false, 0},  {"05:00", false, 0},
               {"+5:00", false, 0},   {"+05:60", false, 0},   {"+0500", false, 0},   {"+05:00 ", false, 0}};
  for (const auto& c : cases) {
    // Outside the range of offsets, so a successful parse that stored nothing would show.
    int minutes = 12345;
    EXPECT_EQ(ParseUtcOffset(c.text, &minutes), c.good) << c.text;
    if (c.good) {
      EXPECT_EQ(minutes, c.minutes) << c.text;
      // The round trip is compared in minutes, not text, since `-00:00` and `+00:00` both parse to
      // 0.
      EXPECT_EQ(ParseUtcOffset(FormatUtcOffset(c.minutes), &minutes), true);
      EXPECT_EQ(minutes, c.minutes);
    }
  }
  // The sign has to be split off before dividing: -210 / 60 and -210 % 60 give -3 and -30 in C++,
  // and the minutes must not carry a second minus.
  EXPECT_EQ(FormatUtcOffset(-210), "-03:30");
  EXPECT_EQ(FormatUtcOffset(345), "+05:45");
}

}  // namespace
