// One window per user and data folder: the first start claims the name, a second one hands its
// files over; a window that does not answer, a window that is closing, a stalled or damaged
// message and a program of another user are each met as the window and the second start must.

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "instance/handover.hpp"
#include "instance/single_instance.hpp"
#include "support/temp_dir.hpp"

namespace tavolinex::instance {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::TempDir;
using Files = std::vector<std::string>;
using Handed = std::vector<Files>;

// Short waits: nothing in these tests is slow but the waiting itself.
constexpr auto kShortWait = 400ms;

// A raw socket on the window's name, for playing a window or a second start by hand.
int raw_socket() {
    return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
}
sockaddr_un address_of(const fs::path& data, unsigned uid, socklen_t& length) {
    const std::string name = socket_name(data, uid);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::memcpy(a.sun_path + 1, name.data(), name.size());
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    return a;
}
bool bind_listen(int fd, const fs::path& data, unsigned uid) {
    socklen_t length = 0;
    const sockaddr_un a = address_of(data, uid, length);
    return ::bind(fd, reinterpret_cast<const sockaddr*>(&a), length) == 0 && ::listen(fd, 4) == 0;
}
bool connect_to(int fd, const fs::path& data, unsigned uid) {
    socklen_t length = 0;
    const sockaddr_un a = address_of(data, uid, length);
    return ::connect(fd, reinterpret_cast<const sockaddr*>(&a), length) == 0;
}

// Waits for the listener to have taken something.
Handed wait_for_handovers(Listener& listener, std::size_t count) {
    Handed all;
    for (const auto end = std::chrono::steady_clock::now() + 5s;
         all.size() < count && std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(10ms)) {
        for (auto& h : listener.take()) all.push_back(std::move(h));
    }
    return all;
}

class SingleInstance : public ::testing::Test {
protected:
    std::unique_ptr<Listener> claim() {
        Start first = claim_or_hand_over(data, Files{});
        auto* claimed = std::get_if<Claimed>(&first);
        if (claimed == nullptr) return nullptr;
        return std::move(claimed->listener);
    }
    TempDir tmp;
    fs::path data = tmp / "negozio" / "TAVOLINEX_DATI";
};

TEST_F(SingleInstance, ASecondStartHandsItsFilesToTheFirstAsAbsolutePathsAndWakesIt) {
    auto listener = claim();
    ASSERT_TRUE(listener);
    std::atomic<int> woken = 0;
    listener->set_wake([&] { ++woken; });

    // A second start from another working folder, with a relative name among the files.
    const fs::path cwd = fs::current_path();
    fs::create_directories(tmp / "ricami");
    fs::current_path(tmp / "ricami");
    Start second = claim_or_hand_over(data, Files{"fiore.dst", "/srv/Per\xf2/stemma.pes"});
    fs::current_path(cwd);
    ASSERT_TRUE(std::holds_alternative<HandedOver>(second)) << second.index();
    EXPECT_TRUE(std::get<HandedOver>(second).left_out.empty());
    EXPECT_EQ(listener->take(), (Handed{{(tmp / "ricami" / "fiore.dst").string(), "/srv/Per\xf2/stemma.pes"}}));
    // The wake-up follows the answer.
    for (const auto end = std::chrono::steady_clock::now() + 5s; woken == 0 && std::chrono::steady_clock::now() < end;)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(woken, 1);

    // Without files it only brings the window to the front; the handovers arrive in order.
    EXPECT_TRUE(std::holds_alternative<HandedOver>(claim_or_hand_over(data, Files{})));
    EXPECT_TRUE(std::holds_alternative<HandedOver>(claim_or_hand_over(data, Files{"/b.dst"})));
    EXPECT_EQ(listener->take(), (Handed{{}, {"/b.dst"}}));
    EXPECT_EQ(listener->refused(), 0);
}

TEST_F(SingleInstance, EachDataFolderHasItsOwnWindowAndALinkNamesTheSameOne) {
    auto listener = claim();
    ASSERT_TRUE(listener);
    // Another program folder: a window of its own.
    Start other = claim_or_hand_over(tmp / "altro" / "TAVOLINEX_DATI", Files{"/a.dst"});
    ASSERT_TRUE(std::holds_alternative<Claimed>(other));
    EXPECT_EQ(std::get<Claimed>(other).files, Files{"/a.dst"});
    // The same data folder reached through a link.
    fs::create_directories(data);
    fs::create_directory_symlink(data, tmp / "collegamento");
    EXPECT_TRUE(std::holds_alternative<HandedOver>(claim_or_hand_over(tmp / "collegamento", Files{"/b.dst"})));
    EXPECT_EQ(listener->take(), Handed{{"/b.dst"}});
}

TEST_F(SingleInstance, TheNameIsFreeAgainOnceTheWindowIsGone) {
    claim().reset();
    auto again = claim();
    EXPECT_TRUE(again);
}

TEST_F(SingleInstance, AWindowThatDoesNotAnswerKeepsTheFilesWithTheSecondStart) {
    // A window that holds the name but is stopped: it never accepts.
    const int hung = raw_socket();
    ASSERT_TRUE(bind_listen(hung, data, ::geteuid()));
    const auto started = std::chrono::steady_clock::now();
    Start second = claim_or_hand_over(data, Files{"/a.dst", "b.dst"}, kShortWait);
    EXPECT_LT(std::chrono::steady_clock::now() - started, kShortWait + 2s);
    ASSERT_TRUE(std::holds_alternative<NotTaken>(second)) << second.index();
    const NotTaken& not_taken = std::get<NotTaken>(second);
    EXPECT_EQ(not_taken.files, (Files{"/a.dst", "b.dst"}));
    EXPECT_NE(not_taken.message.find("non risponde"), std::string::npos) << not_taken.message;
    ::close(hung);
}

TEST_F(SingleInstance, FilesOfAStartThatGaveUpWaitingAreNotTakenLater) {
    // The window was stopped while the second start waited; when it goes on, the message is
    // still there, but nobody waits for the answer any more.
    auto listener = claim();
    ASSERT_TRUE(listener);
    // Connections are served in order: while the first one holds the listener, the second
    // start sends and gives up.
    const int holding = raw_socket();
    ASSERT_TRUE(connect_to(holding, data, ::geteuid()));
    const int client = raw_socket();
    ASSERT_TRUE(connect_to(client, data, ::geteuid()));
    const std::string m = encode_handover(Files{"/a.dst"}).at(0);
    ASSERT_EQ(::send(client, m.data(), m.size(), MSG_NOSIGNAL), static_cast<ssize_t>(m.size()));
    ::close(client);
    ::close(holding);
    for (const auto end = std::chrono::steady_clock::now() + 5s;
         listener->refused() < 2 && std::chrono::steady_clock::now() < end;)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(listener->refused(), 2);
    EXPECT_TRUE(listener->take().empty());
}

TEST_F(SingleInstance, AStalledOrDamagedMessageDoesNotStopTheWindowListening) {
    auto listener = claim();
    ASSERT_TRUE(listener);
    const int stalled = raw_socket();
    ASSERT_TRUE(connect_to(stalled, data, ::geteuid()));
    const int damaged = raw_socket();
    ASSERT_TRUE(connect_to(damaged, data, ::geteuid()));
    const std::string junk = "TVX1\xff\xff\xff\x7f";
    ASSERT_EQ(::send(damaged, junk.data(), junk.size(), MSG_NOSIGNAL), static_cast<ssize_t>(junk.size()));
    // The stalled one is given up after kReadWait; the damaged one gets no answer.
    Start second = claim_or_hand_over(data, Files{"/a.dst"}, kReadWait + 3s);
    EXPECT_TRUE(std::holds_alternative<HandedOver>(second)) << second.index();
    EXPECT_EQ(wait_for_handovers(*listener, 1), Handed{{"/a.dst"}});
    EXPECT_EQ(listener->refused(), 2);
    char c = 0;
    EXPECT_EQ(::recv(damaged, &c, 1, 0), 0);  // closed without an acknowledgement
    ::close(stalled);
    ::close(damaged);
}

TEST_F(SingleInstance, WhileTheWindowClosesASecondStartWaitsAndThenOpensItsOwn) {
    auto listener = claim();
    ASSERT_TRUE(listener);
    EXPECT_TRUE(listener->close().empty());
    std::thread ending([&] {
        std::this_thread::sleep_for(300ms);
        listener.reset();
    });
    Start second = claim_or_hand_over(data, Files{"/a.dst"}, 5s);
    ending.join();
    ASSERT_TRUE(std::holds_alternative<Claimed>(second)) << second.index();
    EXPECT_EQ(std::get<Claimed>(second).files, Files{"/a.dst"});
}

TEST_F(SingleInstance, FilesTakenJustBeforeClosingAreGivenToTheWindow) {
    auto listener = claim();
    ASSERT_TRUE(listener);
    ASSERT_TRUE(std::holds_alternative<HandedOver>(claim_or_hand_over(data, Files{"/a.dst"})));
    // The window decided to close before it looked: it gets them, and listens on.
    EXPECT_EQ(listener->close(), Handed{{"/a.dst"}});
    listener->reopen();
    EXPECT_TRUE(std::holds_alternative<HandedOver>(claim_or_hand_over(data, Files{"/b.dst"})));
    EXPECT_EQ(listener->take(), Handed{{"/b.dst"}});
}

// Tests run as root: a child that becomes another user plays the other user's program.
pid_t as_other_user(const std::function<int()>& work) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0) ::_exit(100);
        ::_exit(work());
    }
    return pid;
}
int exit_status(pid_t pid) {
    int st = 0;
    ::waitpid(pid, &st, 0);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

TEST_F(SingleInstance, AnotherUsersProgramIsNeitherListenedToNorSentFiles) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root";
    auto listener = claim();
    ASSERT_TRUE(listener);
    // Another user sends files to this user's window: no answer, nothing taken.
    const unsigned me = ::geteuid();
    const fs::path folder = data;
    const pid_t sender = as_other_user([&] {
        const int fd = raw_socket();
        if (!connect_to(fd, folder, me)) return 1;
        const std::string m = encode_handover(Files{"/etc/shadow.dst"}).at(0);
        // The window may have closed the connection already: the send fails then.
        (void)::send(fd, m.data(), m.size(), MSG_NOSIGNAL);
        char c = 0;
        return ::recv(fd, &c, 1, 0) == 1 ? 3 : 0;  // ended (or reset) without an answer
    });
    EXPECT_EQ(exit_status(sender), 0);
    EXPECT_EQ(listener->refused(), 1);
    EXPECT_TRUE(listener->take().empty());
    listener.reset();

    // Another user's program holds this user's name: nothing is sent to it.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t squatter = as_other_user([&] {
        const int fd = raw_socket();
        const char ok = bind_listen(fd, folder, me) ? 1 : 0;
        if (::write(ready[1], &ok, 1) != 1) return 1;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 10000) != 1) return 2;
        const int client = ::accept(fd, nullptr, nullptr);
        char c = 0;
        return client >= 0 && ::recv(client, &c, 1, 0) == 0 ? 0 : 3;  // the start sent nothing
    });
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 1);
    Start second = claim_or_hand_over(data, Files{"/a.dst"}, kShortWait);
    ASSERT_TRUE(std::holds_alternative<NotTaken>(second)) << second.index();
    EXPECT_NE(std::get<NotTaken>(second).message.find("altro utente"), std::string::npos);
    EXPECT_EQ(std::get<NotTaken>(second).files, Files{"/a.dst"});
    EXPECT_EQ(exit_status(squatter), 0);
    ::close(ready[0]);
    ::close(ready[1]);
}

}  // namespace
}  // namespace tavolinex::instance
