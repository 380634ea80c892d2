/*
 * Hands a logging host over to the machine, while the shared log stays readable by the test.
 */
#include "tests/support/test_host.h"

#include "pc/machine.h"

namespace soruk_test {

std::shared_ptr<TestHostLog> PowerOnTestMachine(std::deque<std::uint8_t>* queue) {
    auto log = std::make_shared<TestHostLog>();
    auto h = std::make_unique<TestHost>(log);
    h->queue = queue;
    pc::PowerOn(std::move(h));
    return log;
}

}  // namespace soruk_test
