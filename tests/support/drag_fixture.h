// Grip drags through the host's grip engine and message loop, for the drag tests of every note
// family: the pixel of a world point, a spy on what the host's own handlers receive once the
// filters have seen a message, and a fixture that starts the spy with the test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "DbObjectId.h"
#include "GripEngine.h"
#include "VqHost.h"

// The pixel of the host's view nearest to a world point.
CPoint pixelOf(const OdGePoint3d& world);

// Selects one entity in the engine.
void selectOnly(GripEngine& engine, const OdDbObjectId& id);

// The mouse messages of a drag, pumped through the host's loop: the button pressed, the cursor
// moved, the button released at a pixel. Each returns the message as the filters left it.
MSG pressAt(const CPoint& at);
MSG moveTo(const CPoint& at);
MSG releaseAt(const CPoint& at);

// The messages the host's own handlers receive, from its construction to its end.
class MessageSpy {
 public:
  MessageSpy();
  ~MessageSpy();
  MessageSpy(const MessageSpy&) = delete;
  MessageSpy& operator=(const MessageSpy&) = delete;

  bool saw(UINT message) const;
  bool saw(UINT message, WPARAM wParam) const;
  void clear() { seen_.clear(); }

 private:
  int handler_ = 0;
  std::vector<MSG> seen_;
};

// A fixture for drags: the base fixture resets the host and makes the drawing (the note tests'
// one loads the module), then the spy starts, so that it stays attached to the host's loop.
template <class Base>
class DragFixture : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    if (::testing::Test::HasFatalFailure()) return;
    spy_.reset(new MessageSpy);
  }
  void TearDown() override {
    spy_.reset();
    Base::TearDown();
  }

  MessageSpy& spy() { return *spy_; }
  const MessageSpy& spy() const { return *spy_; }

  // Puts the note to drag in the current space of the drawing and keeps its id.
  template <class NotePtr>
  void startWith(const NotePtr& pNote) {
    noteId = this->add(pNote.get());
  }
  // Selects the note in the engine: a test failure unless it offers that many grips.
  void selectTheNote(GripEngine& engine, unsigned grips) {
    selectOnly(engine, noteId);
    ASSERT_EQ(engine.grips().size(), grips);
  }

  OdDbObjectId noteId;

 private:
  std::unique_ptr<MessageSpy> spy_;
};
