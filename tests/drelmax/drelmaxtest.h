// The fixture of DRELMAX's tests: a fresh suite directory with the shipped
// drelmax.ini (and the other shipped settings), the program's string table
// and resources registered under its own instance, the application object
// (a CSecureApp) set to that instance, the null host reset and the manual
// clock. Header-only.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "drelmax/resources.h"
#include "drelmax/secapp.h"
#include "include/builtins.h"
#include "platform/afx/app.h"
#include "platform/win/loop.h"
#include "platform/win/memory.h"
#include "platform/win/message.h"
#include "platform/win/module.h"
#include "platform/win/nullhost.h"
#include "tests/common/tempsuite.h"

namespace drelmaxtest {

class DrelmaxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(suite_.Make("drelmax-XXXXXX"));
    const char* src = std::getenv("CORVAN_SOURCE_DIR");
    ASSERT_NE(src, nullptr) << "run this test through CTest";
    for (const auto& f : std::filesystem::directory_iterator(std::string(src) + "/etc"))
      std::filesystem::copy_file(f.path(), std::filesystem::path(suite_.dir()) / f.path().filename());
    suite::RegisterBuiltinModules();
    win::TheNullHost().Reset();
    win::UseManualClock(1000);
    instance_ = win::RegisterProgram("DRELMAX", drelmax::StringTable());
    drelmax::RegisterResources(instance_);
    app_ = std::make_unique<CSecureApp>();
    app_->m_hInstance = instance_;
    saved_ = AfxGetResourceHandle();
    AfxSetResourceHandle(instance_);
    blocks_ = win::GlobalBlocks().size();
  }
  void TearDown() override {
    win::PumpMessages();
    // A main window that closed posted WM_QUIT, on which the program's loop
    // would end; no loop runs here, so the test takes it (left pending, it
    // would end the next test's first modal dialog at once).
    MSG quit;
    PeekMessage(&quit, HWND{}, WM_QUIT, WM_QUIT, PM_REMOVE);
    EXPECT_EQ(win::GlobalBlocks().size(), blocks_) << win::GlobalLeakReport(win::GlobalBlocks());
    AfxSetResourceHandle(saved_);
    app_.reset();
    win::UseRealClock();
    win::TheNullHost().Reset();
  }
  std::string Ini() const { return suite_.dir() + "/drelmax.ini"; }

  corvan::test::TempSuite suite_;
  HINSTANCE instance_{};
  HINSTANCE saved_{};
  std::unique_ptr<CSecureApp> app_;
  std::size_t blocks_ = 0;
};

}  // namespace drelmaxtest
