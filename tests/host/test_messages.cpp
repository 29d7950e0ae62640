// The message loop and its filters, command-line printing and the platform hooks.
#include <ostream>
#include <string>
#include <vector>

#include "DbEntity.h"
#include "DbTransactionManager.h"
#include "host_fixture.h"

namespace {

// Sends messages through the host's pump, text through its printer, and checks the small UI types.
// The filters and the host handler installed by MessageTest append to the one list kept here, so
// its order shows a message's route: filters in turn, then the host unless a filter answers
// non-zero. The list is static and outlives each test, which is why MessageTest clears it in
// SetUp. The printing tests compare captured output instead, and the UiTypes tests at the end need
// no host fixture.
std::vector<std::string>& trace() {
  static std::vector<std::string> t;
  return t;
}

// Answering 0 passes the message on to the next filter and finally to the host.
int firstFilter(MSG* msg) {
  trace().push_back("first:" + std::to_string(msg->message));
  return 0;
}
int secondFilter(MSG* msg) {
  trace().push_back("second:" + std::to_string(msg->message));
  return 0;
}
// Consumes set-cursor messages.
int consumingFilter(MSG* msg) {
  // Logged before the decision, so a consumed message still leaves its entry in the trace.
  trace().push_back("consuming:" + std::to_string(msg->message));
  return msg->message == WM_SETCURSOR ? 1 : 0;
}
// Turns a button release into an Escape character.
int rewritingFilter(MSG* msg) {
  if (msg->message == WM_LBUTTONUP) {
    // The message is changed in place through the pointer, so later filters, the host and the
    // caller's own MSG all see the new values. Nothing is logged here, so the trace starts with
    // the next filter.
    msg->message = WM_CHAR;
    msg->wParam = VK_ESCAPE;
  }
  return 0;
}
// Removes itself from the loop when it sees a message.
int selfRemovingFilter(MSG*) {
  trace().push_back("self-removing");
  // The removal happens while the pump is still going through the filters, which must not upset
  // the filters that follow.
  yxedRemoveFilterWinMsg(&selfRemovingFilter);
  return 0;
}

// Removes the second filter from the loop when it sees a message.
int removingOtherFilter(MSG*) {
  trace().push_back("removing-second");
  yxedRemoveFilterWinMsg(&secondFilter);
  return 0;
}

class MessageTest : public HostFixture {
 protected:
  // The handler captures this, so it must not be called once the fixture object is gone. Its id is
  // kept so that a test can take it out earlier.
  void SetUp() override {
    HostFixture::SetUp();
    trace().clear();
    handlerId = vqHostAddMessageHandler([this](const MSG& msg) {
      trace().push_back("host:" + std::to_string(msg.message));
      // The whole message is kept because the trace holds only its number; position and window are
      // checked from this copy.
      lastDelivered = msg;
    });
  }
  int handlerId = 0;
  MSG lastDelivered{};
};

TEST_F(MessageTest, FiltersSeeMessagesInRegistrationOrderBeforeTheHost) {
  // The second filter is registered first, so the expected order can come only from the order of
  // registration.
  ASSERT_EQ(yxedRegisterFilterWinMsg(&secondFilter), RTNORM);
  ASSERT_EQ(yxedRegisterFilterWinMsg(&firstFilter), RTNORM);
  MSG msg = vqHostMouseMessage(WM_LBUTTONDOWN, 3, 4);
  EXPECT_FALSE(vqHostPumpMessage(msg));
  EXPECT_EQ(trace(), (std::vector<std::string>{"second:513", "first:513", "host:513"}));
  EXPECT_EQ(GET_X_LPARAM(lastDelivered.lParam), 3);
  EXPECT_EQ(GET_Y_LPARAM(lastDelivered.lParam), 4);
  EXPECT_EQ(lastDelivered.hwnd, vqHostDrawingWindow());
}

TEST_F(MessageTest, ANonZeroAnswerConsumesTheMessage) {
  yxedRegisterFilterWinMsg(&consumingFilter);
  yxedRegisterFilterWinMsg(&secondFilter);
  MSG cursor = vqHostMouseMessage(WM_SETCURSOR, 0, 0);
  EXPECT_TRUE(vqHostPumpMessage(cursor));
  // WM_SETCURSOR is 32. Neither the second filter nor the host appears, so a non-zero answer stops
  // both.
  EXPECT_EQ(trace(), std::vector<std::string>{"consuming:32"});
  trace().clear();
  MSG move = vqHostMouseMessage(WM_MOUSEMOVE, 0, 0);
  EXPECT_FALSE(vqHostPumpMessage(move));
  EXPECT_EQ(trace(), (std::vector<std::string>{"consuming:512", "second:512", "host:512"}));
}

TEST_F(MessageTest, ARewrittenMessageReachesLaterFiltersAndTheHost) {
  yxedRegisterFilterWinMsg(&rewritingFilter);
  yxedRegisterFilterWinMsg(&secondFilter);
  MSG up = vqHostMouseMessage(WM_LBUTTONUP, 10, 10);
  EXPECT_FALSE(vqHostPumpMessage(up));
  // The pump works on the caller's message, so the rewrite is visible here after it returns.
  EXPECT_EQ(up.message, static_cast<UINT>(WM_CHAR));
  EXPECT_EQ(up.wParam, static_cast<WPARAM>(VK_ESCAPE));
  EXPECT_EQ(trace(), (std::vector<std::string>{"second:258", "host:258"}));
  EXPECT_EQ(lastDelivered.message, static_cast<UINT>(WM_CHAR));
}

TEST_F(MessageTest, RegistrationAndRemoval) {
  EXPECT_EQ(yxedRegisterFilterWinMsg(&firstFilter), RTNORM);
  EXPECT_EQ(yxedRegisterFilterWinMsg(&firstFilter), RTNORM);  // kept once
  EXPECT_EQ(vqHostFilterCount(), 1);
  EXPECT_EQ(yxedRemoveFilterWinMsg(&firstFilter), RTNORM);
  // Registering the same filter twice kept one entry, so a single removal empties the list and the
  // next finds nothing. An unknown filter gives RTERROR, a null one RTREJ.
  EXPECT_EQ(yxedRemoveFilterWinMsg(&firstFilter), RTERROR);
  EXPECT_EQ(yxedRemoveFilterWinMsg(&secondFilter), RTERROR);
  EXPECT_EQ(yxedRegisterFilterWinMsg(nullptr), RTREJ);
  EXPECT_EQ(yxedRemoveFilterWinMsg(nullptr), RTREJ);
  EXPECT_EQ(vqHostFilterCount(), 0);
  MSG msg = vqHostMouseMessage(WM_MOUSEMOVE, 0, 0);
  vqHostPumpMessage(msg);
  EXPECT_EQ(trace(), std::vector<std::string>{"host:512"});
}

TEST_F(MessageTest, AFilterMayRemoveItselfWhileRunning) {
  yxedRegisterFilterWinMsg(&selfRemovingFilter);
  yxedRegisterFilterWinMsg(&secondFilter);
  MSG msg = vqHostMouseMessage(WM_MOUSEMOVE, 0, 0);
  vqHostPumpMessage(msg);
  MSG again = vqHostMouseMessage(WM_MOUSEMOVE, 0, 0);
  vqHostPumpMessage(again);
  // In the first round the second filter still runs although the entry before it has just gone. In
  // the second round the removed filter is silent.
  EXPECT_EQ(trace(), (std::vector<std::string>{"self-removing", "second:512", "host:512",
                                               "second:512", "host:512"}));
}

TEST_F(MessageTest, AFilterRemovedByAnEarlierOneIsNotCalledAnyMore) {
  yxedRegisterFilterWinMsg(&removingOtherFilter);
  yxedRegisterFilterWinMsg(&secondFilter);
  yxedRegisterFilterWinMsg(&firstFilter);
  MSG msg = vqHostMouseMessage(WM_MOUSEMOVE, 0, 0);
  EXPECT_FALSE(vqHostPumpMessage(msg));
  // The removed filter was next in line. It must not be called, and the one behind it must not be
  // skipped either.
  EXPECT_EQ(trace(), (std::vector<std::string>{"removing-second", "first:512", "host:512"}));
  EXPECT_EQ(vqHostFilterCount(), 2);
}

TEST_F(MessageTest, RemovedHandlersHearNothing) {
  vqHostRemoveMessageHandler(handlerId);
  MSG msg = vqHostCharMessage(L'a');
  EXPECT_FALSE(vqHostPumpMessage(msg));
  EXPECT_TRUE(trace().empty());
  EXPECT_EQ(msg.wParam, static_cast<WPARAM>(L'a'));
}

TEST_F(MessageTest, MousePositionsRoundTripThroughLParam) {
  // Each coordinate travels as a signed 16-bit half of lParam, so 32767 and -32768 are the ends of
  // the range. A negative value needs its sign restored: -20 is stored as 65516 and must come back
  // as -20.
  for (const CPoint& p : {CPoint(0, 0), CPoint(799, 599), CPoint(-20, -3), CPoint(32767, -32768)}) {
    MSG msg = vqHostMouseMessage(WM_MOUSEMOVE, p.x, p.y);
    EXPECT_EQ(GET_X_LPARAM(msg.lParam), p.x);
    EXPECT_EQ(GET_Y_LPARAM(msg.lParam), p.y);
  }
}

TEST_F(MessageTest, ResetDropsFiltersAndHandlers) {
  yxedRegisterFilterWinMsg(&firstFilter);
  // This also drops the handler that SetUp installed, so the trace stays empty although a message
  // is pumped.
  vqHostReset();
  MSG msg = vqHostMouseMessage(WM_MOUSEMOVE, 0, 0);
  vqHostPumpMessage(msg);
  EXPECT_TRUE(trace().empty());
  EXPECT_EQ(vqHostFilterCount(), 0);
}

// ---- command line ----------------------------------------------------------------------

class CommandLineTest : public HostFixture {};

// Each case brings its own printing code as a lambda without captures, which converts to the plain
// function pointer. It must return the text to compare with expected.
struct PrintCase {
  const char* label;
  std::wstring (*print)();
  std::wstring expected;
};

// Test listings and failure messages show the case by its name.
void PrintTo(const PrintCase& c, std::ostream* os) {
  *os << c.label;
}

class Printing : public CommandLineTest, public ::testing::WithParamInterface<PrintCase> {};

TEST_P(Printing, FormatsWideText) {
  // Captured text adds up over calls, so anything printed earlier would otherwise stand in front
  // of the case's own text.
  vqHostClearCapturedOutput();
  EXPECT_EQ(GetParam().print(), GetParam().expected);
}

// Gives everything captured since the last clearing, so a case that prints twice gets both pieces
// joined, as "a" and "bc" become "abc".
std::wstring captured() {
  return vqHostCapturedOutput().str();
}

INSTANTIATE_TEST_SUITE_P(Formats, Printing,
                         ::testing::Values(PrintCase{"wide_s",
                                                     [] {
                                                       yxutPrintf(L"note %s!\n", L"rect");
                                                       return captured();
                                                     },
                                                     L"note rect!\n"},
                                           PrintCase{
                                               "coordinates",
                                               [] {
                                                 yxutPrintf(
                                                     L"    X = %.4f ,   Y = %.4f ,   Z = %.4f\n",
                                                     1.0, -2.5, 0.0);
                                                 return captured();
                                               },
                                               L"    X = 1.0000 ,   Y = -2.5000 ,   Z = 0.0000\n"},
                                           PrintCase{"integers",
                                                     [] {
                                                       yxutPrintf(L"%d/%u/%x", -3, 4u, 255);
                                                       return captured();
                                                     },
                                                     L"-3/4/ff"},
                                           PrintCase{"non_ascii",
                                                     [] {
                                                       yxutPrintf(L"%s", L"\u6ce8\u91ca");
                                                       return captured();
                                                     },
                                                     L"\u6ce8\u91ca"},
                                           PrintCase{"accumulates",
                                                     [] {
                                                       yxutPrintf(L"a");
                                                       yxutPrintf(L"b%s", L"c");
                                                       return captured();
                                                     },
                                                     L"abc"},
                                           PrintCase{"platform_listing_too",
                                                     [] {
                                                       odPrintConsole(L"from the platform\n");
                                                       return captured();
                                                     },
                                                     L"from the platform\n"}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(CommandLineTest, NullFormatIsRejected) {
  EXPECT_EQ(yxutPrintf(nullptr), RTREJ);
}

TEST_F(CommandLineTest, CaptureCanBeTurnedOff) {
  // Text printed while capture is off is dropped, not held back: after it is turned on again only
  // "kept" is there.
  vqHostSetCaptureOutput(false);
  yxutPrintf(L"lost");
  vqHostSetCaptureOutput(true);
  yxutPrintf(L"kept");
  EXPECT_EQ(vqHostCapturedOutput(), OdString(L"kept"));
}

TEST_F(CommandLineTest, StandardOutputForTheViewerProgram) {
  vqHostSetPrintToStdout(true);
  ::testing::internal::CaptureStdout();
  yxutPrintf(L"%s %d\n", L"\u00e9t\u00e9", 7);
  const std::string out = ::testing::internal::GetCapturedStdout();
  // Switched off again so that the setting does not stay on after this test.
  vqHostSetPrintToStdout(false);
  // Wide text reaches standard output as UTF-8, so U+00E9 becomes the two bytes C3 A9. The hex
  // escape ends before the t, which is not a hex digit.
  EXPECT_EQ(out, "\xc3\xa9t\xc3\xa9 7\n");
}

TEST_F(CommandLineTest, InitialisingTheUiLibrarySucceeds) {
  EXPECT_EQ(InitYxUiDLL(), RTNORM);
}

TEST_F(CommandLineTest, GraphicsUpdatesReachTheHost) {
  int called = 0;
  // The callback refers to the local counter, so it must not be called after this test has
  // returned.
  vqHostSetGraphicsUpdateCallback([&] { ++called; });
  odTransactionManagerPtr()->flushGraphics();
  odTransactionManagerPtr()->flushGraphics();
  EXPECT_EQ(vqHostGraphicsUpdateCount(), 2);
  EXPECT_EQ(called, 2);
  vqHostReset();
  // The reset puts this count back to zero, unlike the count of UI starts.
  EXPECT_EQ(vqHostGraphicsUpdateCount(), 0);
}

}  // namespace

namespace {

TEST(UiTypes, CStringComparesAndUpperCases) {
  CString s(L"vqNote\u00e9");
  // Six letters and one accented character: the length counts wide characters, not encoded bytes.
  EXPECT_EQ(s.GetLength(), 7);
  EXPECT_TRUE(s == L"vqNote\u00e9");
  EXPECT_FALSE(s == L"VQNOTE\u00c9");
  // Works in place and must also map the accented letter, since U+00E9 becomes U+00C9 in the
  // checks below.
  s.MakeUpper();
  EXPECT_TRUE(s == L"VQNOTE\u00c9");
  EXPECT_STREQ(s.GetString(), L"VQNOTE\u00c9");
  EXPECT_TRUE(CString(nullptr).IsEmpty());
  EXPECT_TRUE(CString(L"ab") != CString(L"abc"));
}

TEST(UiTypes, ViewsCarryTheirWindow) {
  // Only the address of this variable matters; it stands for a window handle that the view hands
  // back unchanged.
  int window = 0;
  CView view(&window);
  EXPECT_EQ(view.GetSafeHwnd(), &window);
  EXPECT_EQ(CView().GetSafeHwnd(), nullptr);
}

}  // namespace
