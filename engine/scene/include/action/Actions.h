#pragma once
// Every action in one include.

#include "action/Action.h"
#include "action/ActionEase.h"
#include "action/ActionInstant.h"
#include "action/ActionInterval.h"
#include "action/ActionManager.h"
#include "action/ActionProgress.h"
#include "action/Animation.h"
