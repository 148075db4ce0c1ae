namespace QueltEngine
{
// How a movie fills the screen.
public enum iPhoneMovieScalingMode
{
    None = 0,
    AspectFit = 1,
    AspectFill = 2,
    Fill = 3
}
}
