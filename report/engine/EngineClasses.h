#pragma once
// The engine's part of the one list of report classes: the band kinds under
// their type codes 50 to 70 and the page classes under their names.
void DQRegisterEngineClasses();
