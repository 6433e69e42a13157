#pragma once
// The engine's classes for the one list of report classes: the band kinds
// under their type codes 50 to 70.
void DQRegisterEngineClasses();
