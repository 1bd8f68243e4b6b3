/*
 * Defines the interface's virtual destructor out of line, in one translation unit.
 */
#include "Features/Organization/PhotoLibrary/VideoPlayer.h"

VideoPlayer::~VideoPlayer() = default;
