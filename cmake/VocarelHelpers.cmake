# Small helpers shared by every folder's CMakeLists.txt.

# Common warnings and the Boost.Asio work-around for GCC 12 in C++20 mode.
function(vocarel_target_defaults target)
  target_compile_options(${target} PRIVATE
    $<$<CXX_COMPILER_ID:GNU,Clang>:-Wall -Wextra>
    # Sources hold UTF-8 text (the string table); MSVC would read them in the ANSI code page.
    $<$<CXX_COMPILER_ID:MSVC>:/utf-8>)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# Boost 1.74's Asio needs <utility> before its own headers under -std=c++20.
#   vocarel_uses_asio(target [WITHOUT_TLS])  WITHOUT_TLS: the target uses no asio::ssl, so it
#   does not bring OpenSSL to the programs that link it.
function(vocarel_uses_asio target)
  cmake_parse_arguments(A "WITHOUT_TLS" "" "" ${ARGN})
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-include utility>)
  target_compile_definitions(${target} PRIVATE BOOST_ASIO_NO_DEPRECATED)
  # Boost 1.74 looks for co_await support under clang only in <experimental/coroutine>, which
  # libstdc++ lacks; clang's C++20 coroutines work with libstdc++'s <coroutine> as they are.
  target_compile_definitions(${target} PRIVATE $<$<CXX_COMPILER_ID:Clang>:BOOST_ASIO_HAS_CO_AWAIT=1>)
  target_link_libraries(${target} PRIVATE Boost::boost Threads::Threads)
  if(NOT A_WITHOUT_TLS)
    target_link_libraries(${target} PRIVATE OpenSSL::SSL OpenSSL::Crypto)
  endif()
endfunction()

# A GoogleTest executable registered with CTest under the given labels.
#   vocarel_add_gtest(NAME x SOURCES a.cpp LIBS lib... [LABELS l...] [ENV K=V...] [QT] [TIMEOUT s])
function(vocarel_add_gtest)
  cmake_parse_arguments(T "QT" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  vocarel_target_defaults(${T_NAME})
  find_package(GTest REQUIRED)
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest Threads::Threads)
  if(T_QT)
    target_link_libraries(${T_NAME} PRIVATE Qt6::Widgets Qt6::Test)
  else()
    target_link_libraries(${T_NAME} PRIVATE GTest::gtest_main)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_test(NAME ${T_NAME} COMMAND ${T_NAME} --gtest_color=no)
  set(env ${T_ENV})
  if(T_QT)
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}" TIMEOUT ${T_TIMEOUT}
                       ENVIRONMENT "${env}")
endfunction()
