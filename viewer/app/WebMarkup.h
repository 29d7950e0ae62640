// The toolbar of vqnote serve: notes made in the page through the markup library's note kinds,
// as vqnote add makes them. A kind is offered when what its fields need can come from the
// mouse: a click (one point), a drag (two points), a drawn path (a list of points), a click and
// a typed text, or a drag and a typed text.
#pragma once

#include <nlohmann/json.hpp>

class VqSession;
class VqWebView;

class VqWebMarkup {
 public:
  VqWebMarkup(VqSession& session, VqWebView& view) : m_session(session), m_view(view) {}

  // The kinds the page offers: [{kind, label, input, hint}], input being "click", "drag",
  // "stroke", "outline", "text" or "dragtext".
  nlohmann::json kinds() const;
  // Makes a note from {kind, points: [[px, py], ...] (window pixels), text} and adds it to the
  // current space; it becomes the selection. Bad input throws VqUsageError.
  void add(const nlohmann::json& request);

 private:
  VqSession& m_session;
  VqWebView& m_view;
};
