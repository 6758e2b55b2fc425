/*
 * Checks that the Outbox keeps its queue in files: what one object adds, updates or removes is
 * what the next one opened on the same folder finds. Most restart tests close the first box in an
 * inner scope before opening the second. The rest cover the capacity limit and the text form of a
 * single message.
 */
#include "notify/outbox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace kaldo {
namespace {

namespace fs = std::filesystem;

OutgoingMessage mail(std::string summary) {
  OutgoingMessage m;
  m.channel = Channel::mail;
  m.to = {"a@example.com"};
  // CRLF line ends and letters outside ASCII must both come back from the file unchanged.
  m.payload = "Subject: x\r\n\r\nżółw\r\n";
  m.summary = std::move(summary);
  return m;
}

class OutboxTest : public testing::Test {
 protected:
  fs::path folder = testing::TempDir() + "outbox_" +
                    testing::UnitTest::GetInstance()->current_test_info()->name();
  void SetUp() override { fs::remove_all(folder); }
  void TearDown() override { fs::remove_all(folder); }
};

TEST_F(OutboxTest, MessagesSurviveARestartInTheOrderTheyWereMade) {
  {
    Outbox box(folder);
    for (const char* s : {"first", "second", "third"}) ASSERT_TRUE(box.add(mail(s)));
  }
  Outbox again(folder);
  const auto all = again.messages();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].summary, "first");
  EXPECT_EQ(all[2].summary, "third");
  EXPECT_EQ(all[0].payload, "Subject: x\r\n\r\nżółw\r\n");
  EXPECT_EQ(again.next_due(0.0)->summary, "first");
}

TEST_F(OutboxTest, AnAttemptIsKeptAndARemovedMessageStaysGone) {
  std::string id;
  {
    Outbox box(folder);
    box.add(mail("kept"));
    box.add(mail("sent"));
    // A copy: changing it does nothing to the queue until update() hands it back.
    auto kept = box.messages()[0];
    kept.attempts = 2;
    kept.next_attempt = 5000.0;
    kept.last_error = "421 try later";
    box.update(kept);
    box.remove(box.messages()[1].id);
  }
  Outbox again(folder);
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again.messages()[0].last_error, "421 try later");
  // The due time is inclusive: nothing at 4999, the message at 5000. make_due() then brings it
  // forward to 10.
  EXPECT_FALSE(again.next_due(4999.0));
  EXPECT_TRUE(again.next_due(5000.0));
  again.make_due(Channel::mail, 10.0);
  EXPECT_TRUE(again.next_due(10.0));
}

TEST_F(OutboxTest, DamagedFilesAreSetAsideAndHalfWrittenOnesRemoved) {
  {
    Outbox box(folder);
    box.add(mail("good"));
  }
  // The temporary stream closes at the end of the statement, so the file is complete on disk
  // before the box reads the folder.
  std::ofstream(folder / "00000000000000001-000001.msg") << "{\"id\": \"cut";
  std::ofstream(folder / "00000000000000002-000001.tmp") << "half";
  Outbox again(folder);
  EXPECT_EQ(again.size(), 1u);
  ASSERT_EQ(again.damaged().size(), 1u);
  // Set aside means still on disk for someone to look at, unlike the .tmp file, which is deleted.
  EXPECT_TRUE(fs::exists(again.damaged()[0]));
  EXPECT_FALSE(fs::exists(folder / "00000000000000002-000001.tmp"));
}

TEST_F(OutboxTest, AFullOutboxRefusesNewMessagesAndKeepsTheQueuedOnes) {
  Outbox box(folder);
  for (std::size_t i = 0; i < Outbox::CAPACITY; ++i) ASSERT_TRUE(box.add(mail("m")));
  EXPECT_FALSE(box.add(mail("one too many")));
  EXPECT_EQ(box.size(), Outbox::CAPACITY);
}

TEST_F(OutboxTest, AFileThatIsNotAMessageDoesNotRead) {
  // The id in the third text would lead out of the folder if used as a file name; the last text
  // has a full set of fields but a channel that does not exist.
  for (const char* text : {"", "[]", "{\"id\": \"../x\", \"channel\": \"mail\"}",
                           "{\"id\":\"a\",\"channel\":\"fax\",\"to\":[],\"summary\":\"\","
                           "\"created\":0,\"attempts\":0,\"next_attempt\":0,\"last_error\":\"\","
                           "\"payload\":\"\"}"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(outbox_message_from(text));
  }
  OutgoingMessage m = mail("round trip");
  // mail() sets no id, so the round trip gives it one in the form the files use.
  m.id = "00000000000000003-000001";
  EXPECT_EQ(outbox_message_from(outbox_file_text(m)), m);
}

}  // namespace
}  // namespace kaldo
