#include "Platform/PhotoLibrary/PhotoDateSource.h"

#include "Core/Models/RawValue.h"
