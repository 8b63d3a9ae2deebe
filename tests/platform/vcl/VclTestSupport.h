// A headless application per test and a recording control that logs what the framework asked.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Headless.h"

namespace vcltest {

using Log = std::vector<std::string>;

class HeadlessTest : public ::testing::Test {
 protected:
  // As a base-class member, the application is built before, and destroyed after, any control a
  // derived fixture holds.
  vcl::TApplication app{vcl::TBackendKind::Headless};
};

// Any button other than left or right is logged as 'M'.
inline char ButtonName(vcl::TMouseButton b) { return b == vcl::mbLeft ? 'L' : b == vcl::mbRight ? 'R' : 'M'; }

// Records every mouse call of the framework as "name:what args".
template <class Base>
class Recorder : public Base {
 public:
  // log_ is held by reference, so the Log must outlive the recorder.
  Recorder(Log& log, std::string name) : log_(log), name_(std::move(name)) {}
  // Each override logs before calling the base, so its entry precedes whatever the base then
  // triggers.
  void Click() override {
    Add("click");
    Base::Click();
  }

 protected:
  void MouseDown(vcl::TMouseButton b, vcl::TShiftState s, int x, int y) override {
    // ssDouble appends " dbl", which marks the second press of a double click.
    Add(std::string("down ") + ButtonName(b) + " " + Pos(x, y) + (s.Contains(vcl::ssDouble) ? " dbl" : ""));
    Base::MouseDown(b, s, x, y);
  }
  void MouseMove(vcl::TShiftState s, int x, int y) override {
    Add("move " + Pos(x, y));
    Base::MouseMove(s, x, y);
  }
  void MouseUp(vcl::TMouseButton b, vcl::TShiftState s, int x, int y) override {
    Add(std::string("up ") + ButtonName(b) + " " + Pos(x, y));
    Base::MouseUp(b, s, x, y);
  }
  void DblClick() override {
    Add("dblclick");
    Base::DblClick();
  }
  void MouseEnter() override {
    Add("enter");
    Base::MouseEnter();
  }
  void MouseLeave() override {
    Add("leave");
    Base::MouseLeave();
  }

 private:
  static std::string Pos(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }
  void Add(const std::string& s) { log_.push_back(name_ + ":" + s); }
  Log& log_;
  std::string name_;
};

using RecGraphic = Recorder<vcl::TGraphicControl>;
using RecWin = Recorder<vcl::TWinControl>;
using RecForm = Recorder<vcl::TForm>;

}  // namespace vcltest
