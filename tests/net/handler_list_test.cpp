#include "net/handler_list.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tmb {
namespace {

// What a handler does to the list while it is called, and who is called then and on the next call.
TEST(HandlerList, ChangesDuringACallSpareTheRemovedAndWaitForTheAdded) {
  using List = HandlerList<std::function<void()>>;
  struct Case {
    const char* name;
    // What the first handler does, once: to the list, given the second handler's id and the log.
    std::function<void(List&, int second, std::vector<std::string>& log)> act;
    std::vector<std::string> first, next;
  };
  const Case cases[] = {
      {"removes the next", [](List& l, int second, auto&) { l.Remove(second); }, {"a"}, {"a"}},
      {"adds one",
       [](List& l, int, std::vector<std::string>& log) { l.Add([&log] { log.push_back("c"); }); },
       {"a", "b"},
       {"a", "b", "c"}},
      {"removes itself", [](List& l, int, auto&) { l.Remove(1); }, {"a", "b"}, {"b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    List list;
    std::vector<std::string> log;
    bool acted = false;
    int second = 0;
    list.Add([&] {
      log.push_back("a");
      if (!acted) c.act(list, second, log);
      acted = true;
    });
    second = list.Add([&] { log.push_back("b"); });
    list.Call();
    EXPECT_EQ(log, c.first);
    log.clear();
    list.Call();
    EXPECT_EQ(log, c.next);
  }
}

// A handler that ends the list's owner: the handlers after it went with the owner and are not called.
TEST(HandlerList, HandlersOfAListDestroyedDuringTheCallAreNotCalled) {
  auto list = std::make_unique<HandlerList<std::function<int()>>>();
  int after = 0;
  list->Add([&] {
    list.reset();
    return 1;
  });
  list->Add([&] { return ++after; });
  EXPECT_EQ(list->CallLast(0), 1);
  EXPECT_EQ(after, 0);
}

}  // namespace
}  // namespace tmb
