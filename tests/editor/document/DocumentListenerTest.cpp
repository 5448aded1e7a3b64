/*
 * Checks how change listeners behave when they are added, dropped or moved, also from inside a
 * notification. Each test registers lambdas with add_listener, triggers them through insert and
 * compares the recorded calls. A Subscription owns its registration: resetting it or assigning
 * over it ends the old one, and an id of 0 means it holds none.
 */
#include <memory>
#include <string>
#include <vector>

#include "editor/document/Document.h"
#include "tests/editor/document/DocumentFixture.h"

namespace editor {
namespace {

class DocumentListenerTest : public testing::DocumentFixture {};

TEST_F(DocumentListenerTest, ListenerResettingItselfStopsOnlyItself) {
  Document doc;
  std::vector<std::string> calls;
  // Declared before the lambda that captures it by reference, since the callback resets the very
  // subscription that keeps it registered.
  Document::Subscription self;
  auto before = doc.add_listener([&](const Document::Change&) { calls.push_back("before"); });
  self = doc.add_listener([&](const Document::Change&) {
    calls.push_back("self");
    self.reset();
  });
  Document::Subscription added_late;
  auto after = doc.add_listener([&](const Document::Change&) {
    calls.push_back("after");
    // The id is 0 only until the first assignment, so the second insert does not register another
    // late listener.
    if (added_late.id() == 0) {
      added_late = doc.add_listener([&](const Document::Change&) { calls.push_back("late"); });
    }
  });
  doc.insert(0, "a", 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"before", "self", "after"}))
      << "a listener added during a notification waits for the next change";
  calls.clear();
  doc.insert(0, "b", 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"before", "after", "late"}));
}

TEST_F(DocumentListenerTest, ListenerRemovedDuringNotificationStillGetsTheCurrentChange) {
  Document doc;
  int second_calls = 0;
  Document::Subscription second;
  // This listener runs before the second one, so the reset happens midway through the change for
  // "a". That change is still delivered and "b" is not, which gives 1.
  auto first = doc.add_listener([&](const Document::Change&) { second.reset(); });
  second = doc.add_listener([&](const Document::Change&) { ++second_calls; });
  doc.insert(0, "a", 0);
  doc.insert(0, "b", 0);
  EXPECT_EQ(second_calls, 1);
}

TEST_F(DocumentListenerTest, SubscriptionOutlivesItsDocument) {
  Document::Subscription survivor;
  int calls = 0;
  {
    auto doc = std::make_unique<Document>();
    survivor = doc->add_listener([&](const Document::Change&) { ++calls; });
    doc->insert(0, "x", 0);
  }
  survivor.reset();
  EXPECT_EQ(survivor.id(), 0u);
  EXPECT_EQ(calls, 1);
}

TEST_F(DocumentListenerTest, MovedSubscriptionKeepsTheListenerAndAssignmentDropsTheOldOne) {
  Document doc;
  std::vector<int> calls;
  auto one = doc.add_listener([&](const Document::Change&) { calls.push_back(1); });
  auto two = doc.add_listener([&](const Document::Change&) { calls.push_back(2); });
  Document::Subscription moved(std::move(one));
  EXPECT_EQ(one.id(), 0u);
  two = std::move(moved);  // listener 2 goes, listener 1 now lives in `two`
  doc.insert(0, "x", 0);
  EXPECT_EQ(calls, std::vector<int>{1});
  two.reset();
  doc.insert(0, "y", 0);
  EXPECT_EQ(calls, std::vector<int>{1});
}

}  // namespace
}  // namespace editor
