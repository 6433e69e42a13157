#pragma once
// The engine's files are built with the model tests' byte builder.
#include "tests/model/ByteWriter.h"
