# The main program: start-up in app/main.cpp over every library that is built so far.
add_executable(TarnwickCAD app/main.cpp)
target_link_libraries(TarnwickCAD PRIVATE tw_startup tw_resources)
# The CAD control module is loaded at run time, not linked: build it whenever the program is.
if(TARGET LumbraX)
  add_dependencies(TarnwickCAD LumbraX)
endif()
# So is the sign-in window's web module (signin/web), loaded when the sign-in page is first needed.
add_dependencies(TarnwickCAD tw_signinweb)
