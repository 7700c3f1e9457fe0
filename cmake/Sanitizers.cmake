if(ORVANTA_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(ORVANTA_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT ORVANTA_SANITIZE STREQUAL "")
  message(FATAL_ERROR "ORVANTA_SANITIZE must be empty, 'address' or 'thread'")
endif()

# System libraries call the inline functions of the standard library they share with
# us (shared_ptr's release, for one) through the dynamic linker, which would bind
# them to our instrumented copies; UBSan's vptr check then misreads those
# libraries' objects. Keeping inline functions out of our exported symbols leaves
# each library with its own copy.
if(NOT ORVANTA_SANITIZE STREQUAL "")
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fvisibility-inlines-hidden>)
endif()

# GCC's sanitizer instrumentation makes -Wmaybe-uninitialized report std::variant
# members that are always set (BridgeOutcome); the plain build keeps the warning.
if(NOT ORVANTA_SANITIZE STREQUAL "" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-Wno-maybe-uninitialized)
endif()
