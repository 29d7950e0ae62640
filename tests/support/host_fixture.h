// A fresh stand-in host for tests: an 800 x 600 pixel view centred on the world origin at one
// drawing unit per pixel looking along -Z, the world coordinate system, default system
// variables, command-line output captured, and a new current database with the note layer.
#pragma once

#include <gtest/gtest.h>

#include "VqHost.h"

// Resets the host and opens a new current database; returns it.
OdDbDatabasePtr resetHostForTest();

class HostFixture : public ::testing::Test {
 protected:
  void SetUp() override { db = resetHostForTest(); }
  // Leaves a clean host behind (filters and handlers that a test forgot are dropped).
  void TearDown() override { vqHostReset(); }

  // Text printed to the command line since the test started (or the last clear).
  OdString output() const { return vqHostCapturedOutput(); }

  OdDbDatabasePtr db;
};
