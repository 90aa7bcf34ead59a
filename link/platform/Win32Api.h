// The Windows services the link needs, behind one header: process services,
// window input and the few system calls besides. Linux builds use the
// backends in platform/linux/.
#pragma once

#include "platform/Win32Api_Input.h"
#include "platform/Win32Api_Process.h"
#include "platform/Win32Api_System.h"
