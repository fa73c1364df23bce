#pragma once
// Not one of the model's concerns (the model does not include it): its size
// is not the model's.
class tcFixtureOther {
 public:
  void Other0();
  void Other1();
  void Other2();
  void Other3();
  void Other4();
  void Other5();
  void Other6();
  void Other7();
  void Other8();
  void Other9();
  void Other10();
  void Other11();
  void Other12();
  void Other13();
  void Other14();
  void Other15();
  void Other16();
  void Other17();
  void Other18();
  void Other19();
  void Other20();
  void Other21();
  void Other22();
  void Other23();
  void Other24();
  void Other25();
  void Other26();
  void Other27();
  void Other28();
  void Other29();
  void Other30();
  void Other31();
  void Other32();
  void Other33();
  void Other34();
  void Other35();
  void Other36();
  void Other37();
  void Other38();
  void Other39();
};
