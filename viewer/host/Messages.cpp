// The message loop: registered filters see every message first, in registration order; what
// none of them consumes goes, as they left it, to the host's own handlers.
#include <algorithm>

#include "HostState.h"

using namespace vqhost_detail;

int yxedRegisterFilterWinMsg(YxFilterWinMsgFn filter) {
  if (!filter) return RTREJ;
  auto& filters = state().filters;
  if (std::find(filters.begin(), filters.end(), filter) == filters.end()) filters.push_back(filter);
  return RTNORM;
}

int yxedRemoveFilterWinMsg(YxFilterWinMsgFn filter) {
  if (!filter) return RTREJ;
  auto& filters = state().filters;
  auto it = std::find(filters.begin(), filters.end(), filter);
  if (it == filters.end()) return RTERROR;
  filters.erase(it);
  return RTNORM;
}

int vqHostFilterCount() {
  return static_cast<int>(state().filters.size());
}

bool vqHostPumpMessage(MSG& msg) {
  HostState& s = state();
  // Copies, so that a filter or handler that registers or removes one does not disturb
  // this round.
  const std::vector<YxFilterWinMsgFn> filters = s.filters;
  for (YxFilterWinMsgFn filter : filters) {
    // A filter removed by an earlier one in this round is skipped: its code may be gone
    // with the library that registered it.
    if (std::find(s.filters.begin(), s.filters.end(), filter) == s.filters.end()) continue;
    if (filter(&msg) != 0) return true;
  }
  const auto handlers = s.handlers;
  for (const auto& entry : handlers) {
    // A handler removed by an earlier one in this round is skipped.
    const bool stillThere = std::any_of(
        s.handlers.begin(), s.handlers.end(),
        [&](const std::pair<int, VqHostMessageHandler>& h) { return h.first == entry.first; });
    if (stillThere) entry.second(msg);
  }
  return false;
}

int vqHostAddMessageHandler(VqHostMessageHandler handler) {
  HostState& s = state();
  const int id = s.nextHandlerId++;
  s.handlers.emplace_back(id, std::move(handler));
  return id;
}

void vqHostRemoveMessageHandler(int id) {
  auto& handlers = state().handlers;
  handlers.erase(
      std::remove_if(handlers.begin(), handlers.end(),
                     [id](const std::pair<int, VqHostMessageHandler>& h) { return h.first == id; }),
      handlers.end());
}

MSG vqHostMouseMessage(UINT message, int px, int py) {
  MSG msg{};
  msg.hwnd = vqHostDrawingWindow();
  msg.message = message;
  msg.wParam = 0;
  msg.lParam = MAKELPARAM(px, py);
  msg.time = ++state().messageTime;
  msg.pt.x = px;
  msg.pt.y = py;
  return msg;
}

MSG vqHostCharMessage(OdChar ch) {
  MSG msg{};
  msg.hwnd = vqHostDrawingWindow();
  msg.message = WM_CHAR;
  msg.wParam = static_cast<WPARAM>(ch);
  msg.time = ++state().messageTime;
  return msg;
}
